# Shared by CI's bats files: a copy of the checkout's PATHs, in
# $BATS_TEST_TMPDIR/copy, where the sed SCRIPT breaks FILE, which must then
# differ from the checkout's; with FILE -, a copy as it is.
#   brokenCopy FILE SCRIPT PATH...
brokenCopy() {
  local file=$1 script=$2 checkout=$BATS_TEST_DIRNAME/../.. path copy=$BATS_TEST_TMPDIR/copy
  shift 2
  for path in "$@"; do
    mkdir -p "$copy/$(dirname "$path")"
    cp -r "$checkout/$path" "$copy/$path"
  done
  test "$file" = - && return
  sed -i "$script" "$copy/$file"
  ! cmp -s "$checkout/$file" "$copy/$file" || { echo "found nothing to break in $file"; return 1; }
}
