# Sourced by the training scripts: data_version DIR prints the research data's
# version, a digest of every file's name and contents, and the file count.
data_version() {
  local digest files
  digest=$(cd "$1" && find . -type f -print0 | LC_ALL=C sort -z | xargs -0 sha256sum | sha256sum | cut -c1-16)
  files=$(find "$1" -type f | wc -l)
  echo "sha256:$digest ($files files)"
}
