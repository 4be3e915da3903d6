#!/usr/bin/env bash
# signatures.sh <case>: the Authenticode signatures of this build's release files, made with its
# throwaway test certificate (signing/test/, tools/make-test-certificate), and how tools/sign hands
# osslsigncode the certificate. ctest runs one case per test (tests/CMakeLists.txt) with
# VEROMARK_BUILD, VEROMARK_TOP, VEROMARK_RELEASE_NAME and VEROMARK_LANES set; the install case
# runs under Wine in the lane ctest gave it.
set -uo pipefail
case_name=${1:?case}
build=${VEROMARK_BUILD:?}
top=${VEROMARK_TOP:?}
name=${VEROMARK_RELEASE_NAME:?}
certificates=$build/signing/test
root=$certificates/root.pem
dist=$build/dist
scratch=$build/tests/signatures/$case_name
rm -rf "$scratch"
mkdir -p "$scratch"

failures=0
fail() { echo "FAILED: $*"; failures=$((failures + 1)); }
finish() { [ "$failures" -eq 0 ] && echo "passed" || echo "$failures check(s) failed"; [ "$failures" -eq 0 ]; }

expected_subject=$(openssl x509 -in "$certificates/signer.pem" -noout -subject -nameopt compat | sed 's/^subject=//')

# verified <label> <file>: the file's signature verifies against the test root, was made by the
# test signer over a SHA-256 digest, and means nothing to a machine without that root; the same
# file with one byte changed fails.
verified() {
  local label=$1 file=$2 report
  [ -s "$file" ] || { fail "$label: no file $file"; return; }
  if ! report=$(osslsigncode verify -CAfile "$root" -in "$file" 2>&1); then
    fail "$label: does not verify against the test root"
    printf '%s\n' "$report" | tail -n 15
    return
  fi
  local subject algorithm
  subject=$(printf '%s\n' "$report" | sed -n 's/^[[:space:]]*Subject:[[:space:]]*//p' | head -n 1)
  algorithm=$(printf '%s\n' "$report" | sed -n 's/^Message digest algorithm[[:space:]]*:[[:space:]]*//p' | head -n 1)
  [ "$subject" = "$expected_subject" ] || fail "$label: signed by '$subject', not '$expected_subject'"
  [ "$algorithm" = SHA256 ] || fail "$label: digest '$algorithm', not SHA256"
  printf '%s\n' "$report" | grep -q "Signature verification: ok" || fail "$label: no 'Signature verification: ok'"
  # Only the test root makes it trusted (the system's roots do not know it).
  if osslsigncode verify -in "$file" >/dev/null 2>&1; then
    fail "$label: verifies without the test root"
  fi
  # One byte in the middle of the signed content (the signature itself is at the end).
  local changed=$scratch/changed-$(basename "$file") size byte
  cp "$file" "$changed"
  size=$(stat -c %s "$file")
  byte=$(od -An -tu1 -j $((size / 3)) -N1 "$file" | tr -d ' ')
  printf "\\$(printf '%03o' $(((byte + 1) % 256)))" | dd of="$changed" bs=1 seek=$((size / 3)) conv=notrunc status=none
  cmp -s "$file" "$changed" && fail "$label: the changed copy is no different"
  if osslsigncode verify -CAfile "$root" -in "$changed" >/dev/null 2>&1; then
    fail "$label: still verifies with a byte changed"
  fi
  echo "$label: signed by $subject ($algorithm), verified; changed, it fails"
}

# The lane's prefix, display and server (as tools/wine-test does for the test executables).
enter_lane() {
  export WINEARCH=win32 WINEDEBUG=-all
  export WINEPREFIX=$build/wineprefix
  local lane=${CTEST_RESOURCE_GROUP_0_LANE#id:}
  lane=${lane%%,*}
  if [ -n "$lane" ] && [ -n "${VEROMARK_LANES:-}" ]; then
    # shellcheck source=/dev/null
    source "$VEROMARK_LANES/$lane/lane.env" || { echo "lane $lane is not running (tools/test starts it)"; exit 1; }
  fi
}
win_path() { printf 'Z:%s' "$(printf '%s' "$1" | tr / '\\')"; }
# The cases' tables write the certificates' folder %C and the scratch folder %S, which may hold
# spaces: expanded after the split into words.
expand() { local text=${1//%C/$certificates}; printf '%s' "${text//%S/$scratch}"; }
words() { local word; WORDS=(); for word in $1; do WORDS+=("$(expand "${word//@/ }")"); done; }

case $case_name in
ProgramInstallerAndInstalledUninstallerVerifyAgainstTheTestRoot)
  verified "installer" "$dist/$name-setup.exe"
  verified "shipped program" "$build/release/Veromark4GUtility.exe"
  # The program as the portable archive carries it.
  (cd "$scratch" && cmake -E tar xf "$dist/$name-portable.zip") || fail "cannot unpack the archive"
  verified "program of the portable archive" "$scratch/$name/Veromark4GUtility.exe"
  (cd "$dist" && sha256sum --check --quiet "$name.sha256") || fail "the sums are not those of the signed files"

  # What a silent install puts in the program's folder: the user's programs folder of the
  # lane's prefix, as the installer records it. (NSIS reads /D= and _?= only unquoted, which a
  # folder with spaces given through wine's arguments never is: the folder is the default one.)
  enter_lane
  uninstall_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Veromark4GUtility'
  timeout 120 wine "$dist/$name-setup.exe" /S </dev/null >"$scratch/install.log" 2>&1
  status=$?
  [ "$status" -eq 0 ] || fail "the silent install ended with $status"
  location=$(timeout 60 wine reg query "$uninstall_key" /v InstallLocation 2>/dev/null |
    sed -n 's/^[[:space:]]*InstallLocation[[:space:]]\{1,\}REG_SZ[[:space:]]\{1,\}//p' | tr -d '\r')
  folder=""
  [ -z "$location" ] || folder=$(timeout 60 wine winepath -u "$location" 2>/dev/null | tr -d '\r')
  folder=${folder%/}
  [ -n "$folder" ] && [ -d "$folder" ] || fail "no installed folder ('$location')"
  echo "installed in $location"
  verified "installed program" "$folder/Veromark4GUtility.exe"
  verified "installed uninstaller" "$folder/uninstall.exe"
  cmp -s "$folder/uninstall.exe" "$build/release/uninstall.exe" ||
    fail "the installed uninstaller differs from release/uninstall.exe"
  # Leave the prefix as it was: the uninstaller takes the program, the Start menu entry and the
  # entry of the installed programs with it. It finishes from a copy of itself: wait for that.
  if [ -f "$folder/uninstall.exe" ]; then
    timeout 120 wine "$folder/uninstall.exe" /S </dev/null >>"$scratch/install.log" 2>&1
    for _ in $(seq 600); do
      [ -e "$folder/uninstall.exe" ] || break
      sleep 0.1
    done
    [ ! -e "$folder/uninstall.exe" ] || fail "the uninstaller did not finish"
  fi
  ;;

OsslsigncodeGetsThePasswordByFileAndTheTimestampServerWhenConfigured)
  # A stand-in osslsigncode first on the PATH records its arguments and environment, and signs by
  # copying.
  mkdir -p "$scratch/bin"
  cat >"$scratch/bin/osslsigncode" <<'FAKE'
#!/usr/bin/env bash
printf '%s\n' "$@" >"$RECORD.args"
env >"$RECORD.env"
while [ $# -gt 0 ]; do
  case $1 in -in) in=$2; shift ;; -out) out=$2; shift ;; esac
  shift
done
cp "$in" "$out"
FAKE
  chmod +x "$scratch/bin/osslsigncode"
  password=$(head -n 1 "$certificates/password")
  # case | environment | arguments it must have (one line each, in order, | between lines)
  while IFS='|' read -r label settings expected; do
    [ -n "$label" ] || continue
    record=$scratch/$label
    echo MZ >"$scratch/$label.exe"
    words "$settings"
    if ! env PATH="$scratch/bin:$PATH" RECORD="$record" "${WORDS[@]}" bash "$top/tools/sign" "$scratch/$label.exe"; then
      fail "$label: tools/sign failed"
      continue
    fi
    args=$(tr '\n' ' ' <"$record.args")
    # What this prints goes to ctest's log in the build tree: never the password itself.
    args=${args//"$password"/<the password>}
    words "$expected"
    for want in "${WORDS[@]}"; do
      case " $args" in *" $want "*) ;; *) fail "$label: '$want' not among the arguments: $args" ;; esac
    done
    case $settings in
      *TIMESTAMP*) ;;
      *) case " $args" in *" -ts "* | *" -t "*) fail "$label: a timestamp server without one configured: $args" ;; esac ;;
    esac
    grep -qF -- "$password" "$record.args" && fail "$label: the password is among the arguments"
    grep -qF -- "$password" "$record.env" && fail "$label: the password is in the environment"
    case " $args" in *" -pass "*) fail "$label: -pass on the command line" ;; esac
    echo "$label: $args"
  done <<CASES
pkcs12|VEROMARK_SIGN_PKCS12=%C/signer.p12 VEROMARK_SIGN_PASSWORD_FILE=%C/password|sign -h@sha256 -pkcs12@%C/signer.p12 -readpass@%C/password
pkcs12-timestamp|VEROMARK_SIGN_PKCS12=%C/signer.p12 VEROMARK_SIGN_PASSWORD_FILE=%C/password VEROMARK_SIGN_TIMESTAMP_URL=http://timestamp.invalid/rfc3161|-h@sha256 -pkcs12@%C/signer.p12 -readpass@%C/password -ts@http://timestamp.invalid/rfc3161
key|VEROMARK_SIGN_CERT=%C/signer.pem VEROMARK_SIGN_KEY=%C/signer.key VEROMARK_SIGN_PASSWORD_FILE=%C/password|-h@sha256 -certs@%C/signer.pem -key@%C/signer.key -readpass@%C/password
key-timestamp|VEROMARK_SIGN_CERT=%C/signer.pem VEROMARK_SIGN_KEY=%C/signer.key VEROMARK_SIGN_PASSWORD_FILE=%C/password VEROMARK_SIGN_TIMESTAMP_URL=https://timestamp.invalid/|-certs@%C/signer.pem -key@%C/signer.key -readpass@%C/password -ts@https://timestamp.invalid/
CASES
  ;;

IncompleteConfigurationsAreRefusedBeforeAnythingIsSigned)
  echo MZ >"$scratch/file.exe"
  while IFS='|' read -r label settings message; do
    [ -n "$label" ] || continue
    words "$settings"
    output=$(env -u VEROMARK_SIGN_PKCS12 -u VEROMARK_SIGN_CERT -u VEROMARK_SIGN_KEY -u VEROMARK_SIGN_PASSWORD_FILE \
      -u VEROMARK_SIGN_TIMESTAMP_URL "${WORDS[@]}" bash "$top/tools/sign" "$scratch/file.exe" 2>&1)
    status=$?
    [ "$status" -ne 0 ] || fail "$label: signed"
    case $output in *"$message"*) ;; *) fail "$label: '$output' does not say '$message'" ;; esac
    [ "$(cat "$scratch/file.exe")" = MZ ] || fail "$label: the file changed"
    echo "$label: $output"
  done <<CASES
nothing||no certificate configured
password only|VEROMARK_SIGN_PASSWORD_FILE=%C/password|no certificate configured
certificate without key|VEROMARK_SIGN_CERT=%C/signer.pem|go together
both forms|VEROMARK_SIGN_PKCS12=%C/signer.p12 VEROMARK_SIGN_CERT=%C/signer.pem VEROMARK_SIGN_KEY=%C/signer.key|not both
missing password file|VEROMARK_SIGN_PKCS12=%C/signer.p12 VEROMARK_SIGN_PASSWORD_FILE=%S/none|not a readable file
timestamp not an address|VEROMARK_SIGN_PKCS12=%C/signer.p12 VEROMARK_SIGN_TIMESTAMP_URL=timestamp.invalid|no http(s) address
CASES
  # A wrong password is osslsigncode's to refuse, and nothing is left half-signed.
  echo wrong >"$scratch/wrong-password"
  cp "$build/release/Veromark4GUtility.exe" "$scratch/program.exe"
  VEROMARK_SIGN_PKCS12=$certificates/signer.p12 VEROMARK_SIGN_PASSWORD_FILE=$scratch/wrong-password \
    bash "$top/tools/sign" "$scratch/program.exe" >/dev/null 2>&1 && fail "signed with a wrong password"
  cmp -s "$scratch/program.exe" "$build/release/Veromark4GUtility.exe" || fail "a failed signing changed the file"
  [ ! -e "$scratch/program.exe.signing" ] || fail "a failed signing left its output behind"
  ;;

BuildTreeHoldsThePasswordOnlyInItsFile)
  password=$(head -n 1 "$certificates/password")
  [ ${#password} -ge 16 ] || fail "the test password is too short to look for"
  # Everything the build made and ran: its commands, cache, logs, outputs and the Wine prefixes.
  found=$(grep -rlsF -- "$password" "$build" | grep -vxF "$certificates/password")
  [ -z "$found" ] || fail "the password is in: $found"
  # The signed files name the certificate, not the password.
  for file in "$dist"/* "$build/release/uninstall.exe" "$build/signing/sign-file"; do
    grep -qF -- "$password" "$file" && fail "the password is in $file"
  done
  grep -q "VEROMARK_SIGN_PASSWORD_FILE='$certificates/password'" "$build/signing/sign-file" ||
    fail "signing/sign-file does not name the password file"
  ;;

*) echo "no case $case_name"; exit 2 ;;
esac
finish
