# Shared by CI's bats files: the files of small builds made by a case, as
# CTest and GoogleTest write them.
#   listing BUILD TEST...   CTest's listing of BUILD
#   ran BUILD ENTRY...      the JUnit report of a run of BUILD

# CTest's listing of BUILD: the TESTs, each a command that passes.
listing() {
  local build=$1 name
  shift
  mkdir -p "$build"
  for name in "$@"; do
    echo "add_test($name true)"
  done >"$build/CTestTestfile.cmake"
}

# The JUnit report of a run of BUILD: each NAME ran, or, as NAME:REASON,
# was skipped saying REASON, as GoogleTest's skip does.
ran() {
  local build=$1 entry
  shift
  {
    echo '<?xml version="1.0" encoding="UTF-8"?>'
    echo '<testsuite name="build">'
    for entry in "$@"; do
      case $entry in
      *:*)
        printf '\t<testcase name="%s" classname="x" time="0.01" status="notrun">\n' "${entry%%:*}"
        printf '\t\t<skipped message="SKIP_REGULAR_EXPRESSION_MATCHED"/>\n'
        printf '\t\t<system-out>Note: a filter\n/src/a_test.cpp:9: Skipped\n%s\n[  SKIPPED ] x\n</system-out>\n' \
          "${entry#*:}"
        ;;
      *) printf '\t<testcase name="%s" classname="x" time="0.01" status="run">\n' "$entry" ;;
      esac
      printf '\t</testcase>\n'
    done
    echo '</testsuite>'
  } >"$build/junit.xml"
}
