# shellcheck shell=bash
# The arguments of the speed scripts here, BUILD [BEFORE]: each a build folder with
# tivelka and tivelka_bench. Sets `build` and `before` (empty without one) to their
# full paths, or refuses the command line (tools/script_usage.sh) and exits.
read_build_folders() {
  [ $# -ge 1 ] || script_refuse "a build folder is needed"
  [ $# -le 2 ] || script_refuse "unknown argument: $3"
  local folder
  for folder in "$@"; do
    [[ "$folder" != -* ]] || script_refuse "unknown option: $folder"
    [ -x "$folder/tivelka" ] && [ -x "$folder/tivelka_bench" ] ||
      script_refuse "$folder is no build folder with tivelka and tivelka_bench"
  done
  build=$(realpath "$1")
  before=${2:+$(realpath "$2")}
}
