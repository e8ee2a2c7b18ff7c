#!/usr/bin/env bash
# Where a download came from and copies of files already in Downloads, on the real binary:
# the site is read from the file's extended attributes when it is offered, a second download
# with the same bytes is recognised while its toast is up, and `dowsel toast trash-copy` puts
# that copy, and only it, in the real Trash; a file of the same size with other bytes is not
# a copy, stays, and the command says there is no copy.
source "$(dirname "$0")/lib.sh"
D="$HOME/Downloads"
S="$E2E_ROOT/staging" # the browser's side: files are renamed into Downloads finished
TRASH="$XDG_DATA_HOME/Trash"
mkdir -p "$S"
touch "$S/probe"
setfattr -n user.probe -v 1 "$S/probe" 2>/dev/null || { echo "skip: no user extended attributes under $S"; exit 0; }
e2e_start_x
e2e_start_bus
e2e_settings
export QT_LOGGING_RULES="dowsel.toast.debug=true;dowsel.processor.debug=true"
e2e_launch

logged() { grep -qF -- "$1" "$E2E_ROOT/dowsel.log"; }

head -c 3000000 /dev/urandom >"$S/report.pdf"
setfattr -n user.xdg.origin.url -v "https://user:secret@www.example.org/files/report.pdf?token=abc" "$S/report.pdf"
setfattr -n user.xdg.referrer.url -v "https://search.example.com/?q=report" "$S/report.pdf"
cp "$S/report.pdf" "$S/report (1).pdf" # a second download of the same file
cp "$S/report.pdf" "$S/report (3).pdf" # and a third
{ head -c 2999999 "$S/report.pdf"; printf x; } >"$S/report (2).pdf" # same size, last byte other
mv "$S/report.pdf" "$D/"
wait_for 10 toast_showing || fail "no toast for report.pdf"
wait_for 5 logged "report.pdf came from example.org" || fail "no site for report.pdf: $(grep -i 'came from' "$E2E_ROOT/dowsel.log")"
! grep -q "secret\|token=abc" "$E2E_ROOT/dowsel.log" || fail "the address's credentials or query reached the log"
"$DOWSEL" toast dismiss || fail "toast dismiss failed"
wait_for 5 toast_gone || fail "the toast of report.pdf stayed"
pass "the site is read from the download's attributes, without credentials or query"

mv "$S/report (1).pdf" "$D/"
wait_for 10 toast_showing || fail "no toast for the copy"
wait_for 10 logged "report (1).pdf is the same as report.pdf" || fail "the copy was not recognised: $(grep -i "duplicate\|same as\|report" "$E2E_ROOT/dowsel.log" | tail -n 12)"
"$DOWSEL" toast trash-copy || fail "toast trash-copy failed"
wait_for 5 eval '[ ! -e "$D/report (1).pdf" ]' || fail "the copy is still in Downloads"
[ -f "$D/report.pdf" ] || fail "the original left Downloads"
[ -f "$TRASH/files/report (1).pdf" ] || fail "the copy is not in the Trash: $(ls -R "$TRASH" 2>&1)"
grep -q "^Path=.*/Downloads/report%20%281%29.pdf$" "$TRASH/info/report (1).pdf.trashinfo" || fail "no trash info for the copy: $(cat "$TRASH/info/"*)"
cmp -s "$D/report.pdf" "$TRASH/files/report (1).pdf" || fail "what went to the Trash is not the copy"
wait_for 5 toast_gone || fail "the toast stayed after its only file was trashed"
pass "toast trash-copy moves the new copy to the Trash and leaves the original"

sleep 1 # the closing toast's panel fades out
mv "$S/report (3).pdf" "$D/"
wait_for 10 toast_showing || fail "no toast for the third copy"
wait_for 10 logged "report (3).pdf is the same as report.pdf" || fail "the third copy was not recognised"
xdotool key super+shift+alt+BackSpace
wait_for 5 eval '[ ! -e "$D/report (3).pdf" ]' || fail "Super+Shift+Alt+Backspace left the copy in Downloads"
[ -f "$TRASH/files/report (3).pdf" ] && [ -f "$D/report.pdf" ] || fail "the key did not trash the copy alone"
pass "Super+Shift+Alt+Backspace trashes the copy too"

mv "$S/report (2).pdf" "$D/"
wait_for 10 toast_showing || fail "no toast for report (2).pdf"
sleep 2 # time for a check that must find nothing
! logged "report (2).pdf is the same as" || fail "a file with other bytes was taken for a copy"
status=0; "$DOWSEL" toast trash-copy 2>"$E2E_ROOT/err" || status=$?
[ $status -eq 1 ] || fail "trash-copy without a copy: exit status $status"
grep -q "no copy" "$E2E_ROOT/err" || fail "trash-copy without a copy said: $(cat "$E2E_ROOT/err")"
sleep 0.5
[ -f "$D/report (2).pdf" ] || fail "trash-copy without a copy removed report (2).pdf"
toast_showing || fail "trash-copy without a copy ended the toast"
"$DOWSEL" toast dismiss
pass "a file of the same size with other bytes is no copy; trash-copy says so and leaves it alone"
