# SPDX-License-Identifier: Apache-2.0
# The one way an optional part is left out when what it needs is not installed: a status
# line naming the part and the Debian packages (scripts/install-deps installs them all).
#   tavex_skip(<part> <debian-package>...)
function(tavex_skip part)
  list(JOIN ARGN ", " packages)
  message(STATUS "${part} skipped: needs ${packages} (Debian packages; scripts/install-deps)")
endfunction()
