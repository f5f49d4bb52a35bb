# shellcheck shell=bash
# Sourced by the scripts that bring their own tools: install_missing NAME PACKAGE... installs
# the Debian packages named (none: nothing to do), as root; NAME is the caller's, for its
# message when it is not root.
install_missing() {
  local caller=$1
  shift
  (($#)) || return 0
  if [ "$(id -u)" -ne 0 ]; then
    echo "$caller: missing $*; run as root or install them" >&2
    exit 1
  fi
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "$@" >/dev/null
}
