# Reads the table of CPUs beside this file (see cpus) for the toolchain
# files of the Linux cross builds.

# The words of a line of the table, as a list.
function(rps_cpu_words line out)
  string(STRIP "${line}" line)
  string(REGEX REPLACE "[ \t]+" ";" words "${line}")
  set(${out} ${words} PARENT_SCOPE)
endfunction()

# Chooses the CPU whose column `column` (debian or static) is the value of
# the variable `variable`, failing where none is, and sets, as its row says,
# rps_cpu_COLUMN for each of its columns (a list for the last one, the Zig
# target and its flags), CMAKE_SYSTEM_PROCESSOR, and, where its programs
# run through QEMU, the emulator (see linux/with-qemu).
function(rps_use_cpu column variable)
  file(STRINGS ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/cpus lines)
  set(names)
  foreach(line IN LISTS lines)
    if(line MATCHES "^#(.*)")
      # The last line of the header names the columns.
      rps_cpu_words("${CMAKE_MATCH_1}" columns)
    elseif(NOT line STREQUAL "")
      rps_cpu_words("${line}" facts)
      list(FIND columns ${column} at)
      list(GET facts ${at} name)
      if(NOT name STREQUAL "-")
        list(APPEND names ${name})
        if(name STREQUAL "${${variable}}")
          set(row ${facts})
        endif()
      endif()
    endif()
  endforeach()
  if(NOT DEFINED row)
    list(JOIN names ", " names)
    message(FATAL_ERROR "${variable} is one of ${names}, not \"${${variable}}\"")
  endif()

  list(LENGTH columns count)
  math(EXPR last "${count} - 1")
  foreach(at RANGE ${last})
    list(GET columns ${at} name)
    if(at EQUAL last)
      list(SUBLIST row ${at} -1 fact)
    else()
      list(GET row ${at} fact)
    endif()
    set(rps_cpu_${name} "${fact}")
    set(rps_cpu_${name} "${fact}" PARENT_SCOPE)
  endforeach()

  string(REGEX REPLACE "-.*" "" processor ${rps_cpu_triplet})
  set(CMAKE_SYSTEM_PROCESSOR ${processor} PARENT_SCOPE)
  # A static game needs no libraries of its CPU's; a Debian build's are its
  # cross toolchain's, where the machine has none from Debian's multiarch.
  set(prefix /)
  if(column STREQUAL "debian")
    set(prefix /usr/${rps_cpu_triplet})
  endif()
  if(NOT rps_cpu_qemu STREQUAL "-")
    set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/linux/with-qemu ${${variable}} ${prefix}
      PARENT_SCOPE)
  endif()
endfunction()
