# Sourced by the training scripts, after they set root (the repository) and
# their default seed. Sourcing sets the defaults they share: the research data
# beside the repository, the build folder build-train, two threads.
data=$root/../shared/data
build=$root/build-train
threads=2

# parse_training_options HELP_LINES ARGS...: reads --seed, --data, --build and
# --threads into seed, data, build and threads; --help prints lines
# HELP_LINES (sed's "first,last") of the calling script without their comment
# marks.
parse_training_options() {
  local help_lines=$1 name
  name=$(basename "$0")
  shift
  while [ $# -gt 0 ]; do
    case "$1" in
      --seed) seed=$2; shift 2 ;;
      --data) data=$2; shift 2 ;;
      --build) build=$2; shift 2 ;;
      --threads) threads=$2; shift 2 ;;
      -h|--help) sed -n "${help_lines}p" "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
      *) echo "$name: unknown argument $1" >&2; exit 1 ;;
    esac
  done
}

# data_version DIR prints the research data's version, a digest of every
# file's name and contents, and the file count.
data_version() {
  local digest files
  digest=$(cd "$1" && find . -type f -print0 | LC_ALL=C sort -z | xargs -0 sha256sum | sha256sum | cut -c1-16)
  files=$(find "$1" -type f | wc -l)
  echo "sha256:$digest ($files files)"
}
