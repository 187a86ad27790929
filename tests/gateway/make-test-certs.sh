#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Certificates for the TLS tests, made fresh in DIR: an authority (ca), a broker
# certificate it signs for ADDRESS (broker), one it signs for another name (wrong-name),
# and an authority that signed nothing here (other-ca).
#   make-test-certs.sh DIR ADDRESS
set -euo pipefail
dir=$1
address=$2
cd "$dir"
key() { openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:prime256v1 -out "$1.key" 2>/dev/null; }
authority() {
  key "$1"
  openssl req -x509 -new -key "$1.key" -out "$1.crt" -days 2 -subj "/CN=tavex test $1" 2>/dev/null
}
signed() {  # name, subjectAltName
  key "$1"
  openssl req -new -key "$1.key" -out "$1.csr" -subj "/CN=$1" 2>/dev/null
  printf 'subjectAltName=%s\n' "$2" > "$1.ext"
  openssl x509 -req -in "$1.csr" -CA ca.crt -CAkey ca.key -CAcreateserial -out "$1.crt" -days 2 \
    -extfile "$1.ext" 2>/dev/null
}
authority ca
authority other-ca
signed broker "IP:$address"
signed wrong-name "DNS:not-this-broker.invalid"
