#!/usr/bin/env bash
# The screenshot tour of tools/run-client.sh, when the client runs on a private Xvfb with the fake
# platform beside it: tools/screentour.sh BUILD CONFIG_INI FAKE_OUT, with the fake platform's console
# on file descriptor 3 and the current folder the client's (BUILD/bin). The table at the end lists the
# client runs in order: the window each shows, the action that drives it and the screenshots it
# leaves in BUILD/screens. The first run shows the login window; the second logs in by itself with a
# saved login and shows the main window and, with xdotool, live video of a double-clicked channel and
# the grid filled at 4, 16 and 64 windows, the rich tips, the top bar's menus, the local settings and a
# finished record download with the record player playing it; every further run logs in with the fake's
# display flags (and feature bits) its page or dialog needs.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:?the build folder}
config_ini=${2:-}
fake_out=${3:?the file of the fake platform output}
source "$root/tools/clientsetup.sh"

screenshot() {
  mkdir -p "$build/screens"
  xwd -root -display "$DISPLAY" | convert xwd:- "$build/screens/$1.png"
  echo "screenshot: $build/screens/$1.png"
}

# Until the condition holds or the seconds pass; false then.
wait_until() {
  local seconds=$1
  shift
  for _ in $(seq $((seconds * 10))); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}
login_shown() { xwininfo -root -tree -display "$DISPLAY" 2>/dev/null | grep -q '"vexra - Log in"'; }
downloads_done() { grep -q 'download \(maptab\|alarmshield\)' "$build/fakeplatform.log" 2>/dev/null; }
tree_started() { grep -q 'running state subscribed' "$build/fakeplatform.log" 2>/dev/null; }
subscriptions() { grep -c 'running state subscribed' "$build/fakeplatform.log" 2>/dev/null || true; }

# The grid's split buttons (2 x 2, 4 x 4, 8 x 8) in the bar above the active pane's windows.
split_button() {
  case $1 in
    4) xdotool mousemove 292 83 click 1 ;;
    16) xdotool mousemove 380 83 click 1 ;;
    64) xdotool mousemove 402 83 click 1 ;;
  esac
  sleep 1
}
# Double-clicks on the tree's vehicles ("y:x" of each label): every channel of the vehicle opens in
# the next free window. The fleet and its order are fixed (the ticker is off), and the clicks go from
# the bottom up, so a vehicle that opens its channels below it moves none of the rows still to come.
open_vehicles() {
  local at
  for at in "$@"; do
    xdotool mousemove "${at#*:}" "${at%:*}" click --repeat 2 --delay 80 1
    sleep 0.7
  done
}
# 4, 16 and 64 windows, each filled from the tree: Bus 126; Bus 125, 122, 106 and 104; then the rest
# of Bus 104 and fifteen more, skipping the mobile terminals (one channel each, and a second
# double-click on one asks).
fill_grid() {
  split_button 4
  open_vehicles 750:120
  sleep 6
  screenshot grid4
  split_button 16
  open_vehicles 734:120 718:120 702:120 670:120
  sleep 8
  screenshot grid16
  split_button 64
  open_vehicles 670:120 654:140 638:140 622:140 574:158 542:158 526:158 510:158 446:158 382:140 366:140 \
    350:140 222:100 206:100 175:100 159:100
  sleep 15
  grid64_figures
  screenshot grid64
}
# While the 64 windows play: the client's main-thread delay (tools/uiprobe, 10 s of probes) and the
# cores of vexra.exe and of the prefix's wineserver over the same seconds, printed and kept in
# screens/grid64-figures.txt. A figure that cannot be taken says why; the run goes on.
of_this_prefix() { tr '\0' '\n' <"/proc/$1/environ" 2>/dev/null | grep -qx "WINEPREFIX=$WINEPREFIX"; }
grid64_figures() {
  local client server p c0 s0 c1 s1 t0 t1 probe
  # The client and the wineserver of this run's prefix: another client on the machine is not measured.
  client= server=
  for p in $(pgrep -x vexra.exe); do
    of_this_prefix "$p" && client=$p
  done
  for p in $(pgrep -x wineserver64; pgrep -x wineserver); do
    of_this_prefix "$p" && server=$p
  done
  if [ -z "$client" ] || [ -z "$server" ]; then
    echo "grid64: no figures (vexra.exe '$client', wineserver '$server' not found)"
    return 0
  fi
  ticks() { awk '{ sub(/.*\) /, ""); print $12 + $13 }' "/proc/$1/stat" 2>/dev/null || echo 0; }
  c0=$(ticks "$client") s0=$(ticks "$server") t0=$(date +%s.%N)
  probe=$(/usr/lib/wine/wine64 "$build/bin/uiprobe.exe" vexra.exe 10 2>/dev/null | tr -d '\r') || true
  c1=$(ticks "$client") s1=$(ticks "$server") t1=$(date +%s.%N)
  mkdir -p "$build/screens"
  {
    awk -v c="$((c1 - c0))" -v s="$((s1 - s0))" -v t0="$t0" -v t1="$t1" -v load="$(cut -d' ' -f1-3 /proc/loadavg)" \
      'BEGIN { t = t1 - t0; printf "grid64: cores over %.1f s: vexra.exe %.2f, wineserver %.2f, together %.2f (goal < 3); load %s\n",
        t, c / 100 / t, s / 100 / t, (c + s) / 100 / t, load }'
    echo "grid64: ${probe:-uiprobe gave no figure} (goals: median < 10 ms, 99th percentile < 50 ms)"
    # The peak working set: the process's peak resident memory, as Wine counts it.
    awk '/^VmHWM:/ { printf "grid64: peak working set of vexra.exe %.0f MB (goal < 450 MB)\n", $2 / 1024 }' \
      "/proc/$client/status" 2>/dev/null || echo "grid64: no working set (vexra.exe's status unread)"
  } | tee "$build/screens/grid64-figures.txt"
}

# The top bar's System, View and Settings menus, each opened by pointing at its button (they open on
# hover), each in a picture of the screen's top left corner, then the three side by side in menus.png;
# then the local settings dialog from the Settings menu's first entry, in settings.png.
menu_button() {
  case $1 in
    system) echo 42 14 ;;
    view) echo 115 14 ;;
    settings) echo 188 14 ;;
  esac
}
open_menu() {
  local x y
  read -r x y < <(menu_button "$1")
  # Away first, so that the button sees the pointer come in.
  xdotool mousemove 700 600
  sleep 1
  xdotool mousemove "$((x - 2))" "$y" mousemove "$x" "$y"
  # The button's tip shows over the menu's first entry until it times out.
  sleep 7
}
shoot_menus() {
  local menu parts=()
  for menu in system view settings; do
    open_menu "$menu"
    mkdir -p "$build/screens"
    xwd -root -display "$DISPLAY" | convert xwd:- -crop 480x420+0+0 +repage "$build/screens/menu-$menu.png"
    echo "screenshot: $build/screens/menu-$menu.png"
    parts+=("$build/screens/menu-$menu.png")
  done
  convert "${parts[@]}" +append "$build/screens/menus.png"
  echo "screenshot: $build/screens/menus.png"
  xdotool mousemove 700 600
  sleep 1
}
# The record tab with the channel selected in the tree: a download-server search, then its first file
# played (shot twice, ten seconds apart); back to the video tab.
shoot_records() {
  xdotool mousemove 654 24 click 1
  sleep 2
  xdotool mousemove 32 345 click 1
  sleep 0.5
  xdotool mousemove 203 527 click 1
  wait_until 20 grep -q 'download search recordings' "$build/fakeplatform.log" || true
  sleep 3
  screenshot record-search
  xdotool mousemove 282 758 click 1
  sleep 1
  screenshot record-rows
  xdotool mousemove 600 758 click --repeat 2 --delay 80 1
  sleep 6
  screenshot playback
  # Ten seconds later the play time shown has moved on ten seconds: the recording plays in its own time.
  sleep 10
  screenshot playback-10s
  xdotool mousemove 521 24 click 1
  sleep 1
}
shoot_settings() {
  local x y
  open_menu settings
  read -r x y < <(menu_button settings)
  # The menu opens below its button; its first entry is the local settings.
  xdotool mousemove "$((x - 20))" "$((y + 28))"
  sleep 0.5
  xdotool click 1
  sleep 3
  screenshot settings
  # Its close button (the dialog is centred on the screen): Escape may reach another window.
  xdotool mousemove 902 253 click 1
  sleep 1
}

# The rich tips: the pointer rests on the top bar's maximise button (near the screen's right edge,
# so the tip's right edge comes to the pointer) and on the pane bar's 2 x 2 button; each tip shows
# half a second after the pointer stops, and both go side by side into richtip.png.
shoot_richtip() {
  local parts=()
  mkdir -p "$build/screens"
  xdotool mousemove 700 600
  sleep 1
  xdotool mousemove 1248 12 mousemove 1250 12
  sleep 1.5
  xwd -root -display "$DISPLAY" | convert xwd:- -crop 440x130+840+0 +repage "$build/screens/richtip-top.png"
  parts+=("$build/screens/richtip-top.png")
  xdotool mousemove 700 600
  sleep 1
  xdotool mousemove 290 83 mousemove 292 83
  sleep 1.5
  xwd -root -display "$DISPLAY" | convert xwd:- -crop 300x130+200+50 +repage "$build/screens/richtip-pane.png"
  parts+=("$build/screens/richtip-pane.png")
  convert "${parts[@]}" -background white -gravity north +append "$build/screens/richtip.png"
  echo "screenshot: $build/screens/richtip.png"
  xdotool mousemove 700 600
  sleep 1
}

# The device snapshot of window 1's live channel from the pane bar's capture drop-down (its second
# entry), in snapshot.png; then window 1 stopped, the vehicle's picture preview from the tree's menu (its
# first entry) and three picture notices of the fake for that vehicle, in pictures.png; window 1 then
# plays its channel again.
pane_capture_menu() { xdotool mousemove 573 83 click 1; sleep 1; }
pane_stop() { xdotool mousemove 659 83 click 1; sleep 1; }
shoot_snapshot_pictures() {
  local idno
  idno=$(sed -n 's/^live \([^ ]*\) -> .*/\1/p' "$build/fakeplatform.log" | head -n 1)
  # The pane's commands act on its active window: window 1, clicked once.
  xdotool mousemove 423 256 click 1
  sleep 1
  pane_capture_menu
  xdotool key Down Down Return
  wait_until 20 grep -q "^snapshot of $idno" "$build/fakeplatform.log" || true
  sleep 3
  screenshot snapshot
  # The dialog's close button (the dialog is centred on the screen).
  xdotool mousemove 921 314 click 1
  sleep 1
  pane_stop
  xdotool mousemove 50 159 click 3
  sleep 1
  xdotool key Down Return
  sleep 1
  local channel
  for channel in 0 1 2; do
    echo "picture $idno $channel" >&3
  done
  sleep 6
  screenshot pictures
  pane_stop
  xdotool mousemove 135 175 click --repeat 2 --delay 80 1
  sleep 3
}

# Record downloads: on the record tab the first found file of the search above goes to the download
# list through its menu's Download entry and downloads from the fake; the finished row, double-clicked,
# opens the record player stand-in on it, found through its uninstall entry; downloads.png shows both.
downloads_sent() { grep -c 'bytes sent (14)' "$build/fakeplatform.log" 2>/dev/null || true; }
shoot_downloads() {
  local sent
  xdotool mousemove 654 24 click 1
  sleep 2
  sent=$(downloads_sent)
  xdotool mousemove 600 758 click 3
  sleep 1
  xdotool mousemove 630 768 click 1
  wait_until 60 eval '[ "$(downloads_sent)" -gt "${sent:-0}" ]' || true
  sleep 2
  xdotool mousemove 600 758 click --repeat 2 --delay 80 1
  sleep 6
  screenshot downloads
  wine_do taskkill /f /im recplayer.exe >/dev/null
  xdotool mousemove 521 24 click 1
  sleep 1
}

# On the private Xvfb every run of the client gets a sound device of its own (a private PulseAudio,
# tools/pulse-env.sh, started by wine-run.sh), so that talk and listen start.
export VEXRA_SOUND=1

# On the private Xvfb nobody can type: the first run shows the login window, the second logs in by
# itself with a saved login. That entry is written in plain text and the client protects it at once.
tour_login() {
  "$root/tools/wine-run.sh" vexra.exe &
  client=$!
  if wait_until 30 login_shown; then
    sleep 1
    screenshot login
  else
    echo "the login window did not appear" >&2
  fi
  kill "$client" 2>/dev/null || true
  wait "$client" 2>/dev/null || true
  [ -n "$config_ini" ]
}

tour_main() {
  wine_do reg add "$profile\\user-psw-ip" /v '#1' /d "$(field user),$(field password),127.0.0.1" /f >/dev/null
  set_ini "$config_ini" LOGIN AUTO_LOGIN 1
  "$root/tools/wine-run.sh" vexra.exe &
  client=$!
  if wait_until 60 downloads_done && wait_until 30 tree_started; then
    sleep 3
    screenshot main
    # With xdotool: the first vehicle's tree item opened and its first channel double-clicked, so that
    # its live video plays in the grid's first window; then the grid filled at 4, 16 and 64 windows.
    if command -v xdotool >/dev/null; then
      xdotool mousemove 50 159 click 1
      sleep 1
      xdotool mousemove 135 175 click --repeat 2 --delay 80 1
      sleep 6
      screenshot live
      shoot_records
      xdotool mousemove 50 159 click 1
      fill_grid
      shoot_richtip
      shoot_menus
      shoot_settings
      shoot_downloads
    fi
  else
    echo "the client did not log in: see $build/fakeplatform.log" >&2
  fi
  kill "$client" 2>/dev/null || true
  wait "$client" 2>/dev/null || true
}

# The control panel under the tree: display flags 6 and 7 offer its PTZ and colour pages from the
# next login on. A third run opens the first channel's live video, presses PTZ buttons (the fake
# platform logs each command) and shows each page: control-ptz.png and control-colour.png; then
# snapshot.png and pictures.png.
shoot_control_panel() {
  xdotool mousemove 50 159 click 1
  sleep 1
  xdotool mousemove 135 175 click --repeat 2 --delay 80 1
  sleep 6
  # The playing window made active, then the panel's PTZ tab (its row lies at y 805) and on its page
  # up, zoom in and the light switched on.
  xdotool mousemove 418 261 click 1
  sleep 1
  xdotool mousemove 44 805 click 1
  sleep 1
  local at
  for at in 78:844 201:895; do
    xdotool mousemove "${at%:*}" "${at#*:}" mousedown 1
    sleep 0.5
    xdotool mouseup 1
    sleep 0.5
  done
  xdotool mousemove 153 929 click 1
  sleep 2
  screenshot control-ptz
  xdotool mousemove 97 805 click 1
  sleep 1
  screenshot control-colour
  wait_until 10 grep -q '^ptz .* command 14 ' "$build/fakeplatform.log" ||
    echo "the fake platform logged no PTZ light command" >&2
  # The grid as it was logged in to, window 1 playing: the snapshot and the picture feed.
  shoot_snapshot_pictures
}
tour_control() {
  if command -v xdotool >/dev/null; then
    echo "flags 3,6,7" >&3
    subscribed_before=$(subscriptions)
    "$root/tools/wine-run.sh" vexra.exe &
    client=$!
    if wait_until 90 eval '[ "$(subscriptions)" -gt "$subscribed_before" ]'; then
      sleep 3
      shoot_control_panel
    else
      echo "the client did not log in again: see $build/fakeplatform.log" >&2
    fi
    kill "$client" 2>/dev/null || true
    wait "$client" 2>/dev/null || true
  fi
  set_ini "$config_ini" LOGIN AUTO_LOGIN 0
}

# The push-to-talk intercom (intercom.png): a third run with feature bit 1 of Versions.ini, where a
# vehicle's talk entry opens the intercom. That entry by keyboard, the eighth from the menu's end
# (the picture preview above it comes and goes with the grid's windows); in the dialog (centred, so
# at a fixed place) a click into the baud rate, back to the port list before it, COM3, then clicks on
# the connect button (the fake's PTT server) and the group button.
intercom_shown() { xwininfo -root -tree -display "$DISPLAY" 2>/dev/null | grep -q '"Push-to-talk intercom"'; }
ptt_logged() { grep -q "ptt $1 " "$build/fakeplatform.log" 2>/dev/null; }
# The fake's log since line $log_mark: this run's lines, not the earlier runs'.
since_mark() { tail -n +"$((log_mark + 1))" "$build/fakeplatform.log" 2>/dev/null | grep -q "$1"; }
# A further run of the client with the fake's display flags $1, logging in by itself; true once it has
# logged in and its tree is subscribed. end_run stops it.
start_run() {
  echo "flags $1" >&3
  set_ini "$config_ini" LOGIN AUTO_LOGIN 1
  log_mark=$(wc -l <"$build/fakeplatform.log")
  "$root/tools/wine-run.sh" vexra.exe &
  client=$!
  if wait_until 60 since_mark 'download \(maptab\|alarmshield\)' && wait_until 60 since_mark 'running state subscribed'
  then
    sleep 3
    return 0
  fi
  echo "the client did not log in: see $build/fakeplatform.log" >&2
  return 1
}
end_run() {
  kill "$client" 2>/dev/null || true
  wait "$client" 2>/dev/null || true
  set_ini "$config_ini" LOGIN AUTO_LOGIN 0
}
intercom_click() {
  local X Y WINDOW WIDTH HEIGHT SCREEN
  eval "$(xdotool search --name 'Push-to-talk intercom' getwindowgeometry --shell 2>/dev/null | head -n 6)"
  xdotool mousemove "$((X + $1))" "$((Y + $2))" click 1
}
# A click (dialog_click) or a drag (dialog_drag) at dialog-template units of the dialog whose title
# starts with $1, whatever its place: the template's width and height ($2, $3) scale the units to the
# dialog's pixels.
dialog_point() {
  local X Y WINDOW WIDTH HEIGHT SCREEN
  eval "$(xdotool search --name "^$1" getwindowgeometry --shell 2>/dev/null | head -n 6)"
  echo "$((X + WIDTH * $4 / $2)) $((Y + HEIGHT * $5 / $3))"
}
dialog_click() {
  local x y
  read -r x y < <(dialog_point "$@")
  xdotool mousemove "$x" "$y" click 1
  sleep 1
}
dialog_drag() {
  local x1 y1 x2 y2
  read -r x1 y1 < <(dialog_point "$1" "$2" "$3" "$4" "$5")
  read -r x2 y2 < <(dialog_point "$1" "$2" "$3" "$6" "$7")
  xdotool mousemove "$x1" "$y1" mousedown 1 mousemove "$(((x1 + x2) / 2))" "$(((y1 + y2) / 2))" \
    mousemove "$x2" "$y2" mouseup 1
}
tour_intercom() {
  if [ -n "$(field 'ptt port')" ] && command -v xdotool >/dev/null; then
    # Display flag 8 offers the tree's talk entry from the next login on.
    versions=$build/bin/Versions.ini
    cp "$versions" "$versions.keep"
    printf '[VERSIONS]\r\nClient=2\r\n' >"$versions"
    if start_run 3,8; then
      xdotool mousemove 50 159 click 3
      sleep 1
      xdotool key Up Up Up Up Up Up Up Up Return
      if wait_until 15 intercom_shown; then
        sleep 1
        intercom_click 516 142
        xdotool key shift+Tab Down Down Down
        intercom_click 441 291
        wait_until 15 ptt_logged login || echo "the intercom did not log in: see $build/fakeplatform.log" >&2
        intercom_click 542 291
        wait_until 15 ptt_logged join || echo "the intercom did not join its group" >&2
        sleep 1
        screenshot intercom
      else
        echo "the intercom did not open" >&2
      fi
    fi
    end_run
    mv "$versions.keep" "$versions"
  fi
}

# The voice page (control-voice.png): display flags 8 and 10 offer talk and broadcast from the next
# login on. The first vehicle (the one that played live video above) talks from its tree menu's talk
# entry, the eighth from the menu's end as in the intercom's run: the control panel's voice page talks
# with it while the fake platform logs the talk.
tour_voice() {
  if command -v xdotool >/dev/null; then
    talker=$(sed -n 's/^live \([^ ]*\) -> .*/\1/p' "$build/fakeplatform.log" | head -n 1)
    if [ -n "$talker" ] && start_run 3,8,10; then
      xdotool mousemove 50 159 click 3
      sleep 1
      xdotool key Up Up Up Up Up Up Up Up Return
      if wait_until 20 since_mark "^talk $talker channel"; then
        sleep 3
        screenshot control-voice
      else
        echo "no talk reached the fake platform: see $build/fakeplatform.log" >&2
      fi
    fi
    end_run
  fi
}

# The map page (map.png): with display flag 5 the main window opens with the map beside a column of the
# grid, started at the user's start view (the fleet's city at zoom 11) with the fake's map markers and
# its depot area; the map's base data and the markers' addresses take a few seconds.
tour_map() {
  if start_run 3,5; then
    sleep 5
    screenshot map
  fi
  end_run
}

# The remote configuration of a vehicle (devconfig.png, then its pages): a further run; the first
# vehicle's menu (it is a recorder of sub-type 5, online, so its panel is tunedeck_5.dll) and its
# "Parameter configuration" entry, the second from the menu's end; the dialog's panel reads the device
# information from the fake's device of that vehicle, which logs it.
devconfig_shown() { xwininfo -root -tree -display "$DISPLAY" 2>/dev/null | grep -q ' - Parameter configuration"'; }
# The pages in the same dialog, each shot once the fake's device logs the page's first read (a page
# reads its blocks when first shown): a click on the panel's tree (the panel sits 1 pixel right of and
# 30 below the dialog's corner, its tree 5 and 10 pixels into it), Home, then Down item by item,
# whatever pages stand before it in the tree (so the pages go in tree order). The Wi-Fi page searches
# first: its Search button lies at a fixed place of the panel.
devconfig_click() {
  local X Y WINDOW WIDTH HEIGHT SCREEN
  eval "$(xdotool search --name ' - Parameter configuration' getwindowgeometry --shell 2>/dev/null | head -n 6)"
  [ -n "${X:-}" ] || return 1
  xdotool mousemove "$((X + 1 + $1))" "$((Y + 30 + $2))" click 1
}
devconfig_page() {
  devconfig_click 40 20 || return 1
  sleep 0.5
  xdotool key Home
  local _
  for _ in $(seq 30); do
    xdotool key Down
    wait_until 2 since_mark "^device .* read $1" && return 0
  done
  return 1
}
# The page that reads block $1 into screens/$2.png, after the command $3 (if any).
shoot_devconfig_page() {
  if devconfig_page "$1"; then
    sleep 1
    [ -z "${3:-}" ] || "$3"
    sleep 1
    screenshot "$2"
  else
    echo "the page of block $1 did not read the device: see $build/fakeplatform.log" >&2
  fi
}
search_wifi() {
  devconfig_click 722 184
  wait_until 20 since_mark '^device .* 0x5600' || echo "the Wi-Fi page's search reached no device" >&2
}
# The record page after the week editor (devconfig-record.png): the page's "Set" (50 x 14 dialog units at
# 150, 6; the page 180 pixels into the panel, 7 x 13 pixels to 4 x 8 units as for the Wi-Fi search) opens
# the editor on channel 1's week with its Sunday box focused; seven Tabs reach the whole-week toggle, Space
# fills every day and Return confirms, so the bars of the weekend fill beside the weekdays'.
record_week() {
  devconfig_click 486 30
  sleep 1
  xdotool key Tab Tab Tab Tab Tab Tab Tab space
  sleep 0.5
  xdotool key Return
}
# The record search (devconfig-search.png): the two searches close the tree, so End and Up reach the
# record search; its "查询" (the panel's Refresh, centred 80 pixels left of the dialog's middle, 29
# above its bottom) lists today's recordings of channel 1 as the fake's device holds them.
devconfig_search() {
  local X Y WINDOW WIDTH HEIGHT SCREEN
  eval "$(xdotool search --name ' - Parameter configuration' getwindowgeometry --shell 2>/dev/null | head -n 6)"
  [ -n "${WIDTH:-}" ] || return 0
  devconfig_click 40 20
  sleep 0.5
  xdotool key End Up
  sleep 1
  devconfig_click "$((WIDTH / 2 - 80))" "$((HEIGHT - 59))"
  sleep 4
  screenshot devconfig-search
}
tour_devconfig() {
  if command -v xdotool >/dev/null; then
    if start_run 3; then
      xdotool mousemove 50 159 click 3
      sleep 1
      xdotool key Up Up Return
      if wait_until 20 devconfig_shown && wait_until 20 since_mark '^device .* read 0x2000'; then
        sleep 3
        screenshot devconfig
        shoot_devconfig_page 0x0F00 devconfig-network
        shoot_devconfig_page 0x5900 devconfig-wifi search_wifi
        shoot_devconfig_page 0x6800 devconfig-ports
        shoot_devconfig_page 0x1100 devconfig-encoding
        shoot_devconfig_page 0x1D00 devconfig-record record_week
        shoot_devconfig_page 0x2500 devconfig-alarm
        shoot_devconfig_page 0x0B00 devconfig-serial
        shoot_devconfig_page 0x3300 devconfig-centre
        shoot_devconfig_page 0x1B00 devconfig-maintenance
        devconfig_search
      else
        echo "the configuration dialog did not show the device's information: see $build/fakeplatform.log" >&2
      fi
    fi
    end_run
  fi
}

# The polling setup (tour-setup.png): a poll group of the first three vehicles' first channels is
# written into the user's folder before the login (the file as the client saves it: a 36-byte group
# record, then 8 bytes per entry). On the poll-group tab the group starts polling in window 1 from its
# menu's last entry; window 1's menu then offers the setup as its second entry.
tour_setup_shown() { xwininfo -root -tree -display "$DISPLAY" 2>/dev/null | grep -q '"Polling setup"'; }
tour_poll_setup() {
  if command -v xdotool >/dev/null && command -v python3 >/dev/null; then
    groups=$(dirname "$config_ini")/$(field user)_127.0.0.1/VideoPollGroup
    mkdir -p "$groups"
    python3 - "$groups/GroupInfo.ini" <<'PY'
import struct, sys
entries = [(1001, 0), (1002, 0), (1003, 0)]
with open(sys.argv[1], "wb") as f:
    f.write(struct.pack("<32si", b"Depot tour", len(entries)))
    for device, channel in entries:
        f.write(struct.pack("<ii", device, channel))
PY
    if start_run 3; then
      xdotool mousemove 113 84 click 1
      sleep 1
      # The group below the page's two-line hint.
      xdotool mousemove 75 159 click 1
      sleep 0.5
      xdotool click 3
      sleep 1
      xdotool key Up Return
      sleep 2
      xdotool mousemove 424 300 click 3
      sleep 1
      xdotool key Down Down Return
      if wait_until 20 tour_setup_shown; then
        sleep 2
        screenshot tour-setup
      else
        echo "the polling setup did not open" >&2
      fi
    fi
    end_run
  fi
}

# The event panel (events.png) and the alarm shield dialog (alarm-shield.png): with display flag 5 the
# panel holds the monitored tab, filled from the tree's boxes of the online vehicles, with its counters
# above; console alarms of the first vehicles go to the alarm list, whose tab turns red while the
# monitored tab is shown. Then the shield dialog from the Settings menu's shield entry, the second from
# the menu's end.
alarm_shield_shown() { xwininfo -root -tree -display "$DISPLAY" 2>/dev/null | grep -q '"Alarm shield"'; }
tour_events() {
  if command -v xdotool >/dev/null; then
    if start_run 3,5; then
      for alarm in "10001 2" "10002 4 0x5" "10003 11" "10001 35" "10004 9"; do
        echo "alarm $alarm" >&3
        sleep 0.5
      done
      wait_until 20 since_mark '^alarm 10004 type 9' || echo "the fake platform raised no console alarm" >&2
      sleep 3
      screenshot events
      open_menu settings
      xdotool key Up Up Return
      if wait_until 15 alarm_shield_shown; then
        sleep 1
        screenshot alarm-shield
        xdotool key Escape
        sleep 1
      else
        echo "the alarm shield dialog did not open" >&2
      fi
    fi
    end_run
  fi
}

# A pixel of the screen, as ImageMagick names its colour.
pixel_is() { [ "$(xwd -root -display "$DISPLAY" | convert xwd:- -format "%[pixel:p{$1,$2}]" info:)" = "$3" ]; }

# The bus management page (rfid.png): display flag 12 adds the Bus management tab, which shows the RFID
# panel (cardtrace.dll, red) in page 7. The top bar centres its tabs: the three of the main run put the
# record tab at 654, so the four of this run (video, record, bus management, other) put bus management
# at 721. A click that comes while the window is still busy after the login is lost, so the tab is
# clicked again until the panel's red fills the page.
rfid_page_shown() { pixel_is 640 500 'srgb(255,0,0)'; }
tour_rfid() {
  if command -v xdotool >/dev/null; then
    if start_run 3,12; then
      for _ in 1 2 3 4 5; do
        xdotool mousemove 721 24 click 1
        wait_until 10 rfid_page_shown && break
      done
      xdotool mousemove 700 600
      if rfid_page_shown; then
        sleep 1
        screenshot rfid
      else
        echo "the bus management page did not show the RFID panel" >&2
      fi
    fi
    end_run
  fi
}

# The report page (reports.png): feature bit 0 of Versions.ini loads the report plug-in, display flag 11
# adds the Reports tab (the third of four: video, records, reports, other). The run has code page 936,
# as a Chinese system: the fleet's GBK names show, the plug-in's texts are those of the client's language
# (English) from the plug-in's own language file. On the search panel (at the
# page's left edge, laid out in that code page's dialog font) the alarm log, its chooser of terminals run
# by keyboard (the root checked: every terminal), a search over today, then the last page by its link
# under the list. Every step waits for what it needs: the page's colours, the chooser's window, the
# fake's log lines and a screen that has stopped changing.
window_named() { xdotool search --name "^$1\$" >/dev/null 2>&1; }
screen_settled() {
  local a b
  a=$(xwd -root -display "$DISPLAY" | md5sum)
  sleep 0.5
  b=$(xwd -root -display "$DISPLAY" | md5sum)
  [ "$a" = "$b" ]
}
# The list's rows are striped: white or the stripe's blue in the list, the search panel's grey at its left.
report_page_shown() { pixel_is 100 800 'srgb(222,227,233)' && { pixel_is 600 700 'srgb(255,255,255)' || pixel_is 600 700 'srgb(242,245,249)'; }; }
tour_reports() {
  if command -v xdotool >/dev/null; then
    versions=$build/bin/Versions.ini
    cp "$versions" "$versions.keep"
    printf '[VERSIONS]\r\nClient=1\r\n' >"$versions"
    if LC_ALL=zh_CN.UTF-8 start_run 3,11; then
      xdotool mousemove 703 24 click 1
      if ! wait_until 60 report_page_shown; then
        echo "the report page did not show" >&2
      else
        xdotool mousemove 131 316 click 1
        sleep 1
        xdotool mousemove 183 135 click 1
        if ! wait_until 30 window_named 'Choose devices'; then
          echo "the report page's chooser of terminals did not open" >&2
        else
          xdotool key Home space
          sleep 1
          xdotool key Return
          wait_until 30 eval '! window_named "Choose devices"' || true
          xdotool mousemove 183 407 click 1
          if wait_until 60 since_mark '^alarm log of .* start row 0, .* sent'; then
            wait_until 30 screen_settled || true
            # Last, in the pager under the list.
            xdotool mousemove 719 977 click 1
            if wait_until 60 since_mark '^alarm log of .* start row [1-9][0-9]*, .* sent'; then
              wait_until 30 screen_settled || true
              xdotool mousemove 700 700
              screenshot reports
            else
              echo "the report's last page was not asked for: see $build/fakeplatform.log" >&2
            fi
          else
            echo "the report page asked for no alarm log: see $build/fakeplatform.log" >&2
          fi
        fi
      fi
    fi
    end_run
    mv "$versions.keep" "$versions"
  fi
}

# The device call (devicecall.png): with feature bit 5 of Versions.ini (and bit 1 clear) the tree's talk
# entry (display flag 8; the eighth from the menu's end, as in the intercom's run) asks the fake's
# address service to ring the first vehicle's driver phone; its answer shows in a message box.
tour_devicecall() {
  if command -v xdotool >/dev/null && [ -n "$(field 'address service port')" ]; then
    versions=$build/bin/Versions.ini
    cp "$versions" "$versions.keep"
    printf '[VERSIONS]\r\nClient=32\r\n' >"$versions"
    if start_run 3,8; then
      xdotool mousemove 50 159 click 3
      sleep 1
      xdotool key Up Up Up Up Up Up Up Up Return
      if wait_until 20 since_mark '^devicecall '; then
        sleep 2
        screenshot devicecall
        xdotool key Return
        sleep 1
      else
        echo "no device call reached the fake's address service: see $build/fakeplatform.log" >&2
      fi
    fi
    end_run
    mv "$versions.keep" "$versions"
  fi
}

# The position report interval (gpsinterval.png): the first vehicle's menu entry above its remote
# configuration (the third from the menu's end); 60 s typed over the 10 the dialog opens with, then
# OK, and the fake platform logs and keeps what arrived (2/15).
gps_interval_shown() { xwininfo -root -tree -display "$DISPLAY" 2>/dev/null | grep -q '"Set GPS interval"'; }
tour_gpsinterval() {
  if command -v xdotool >/dev/null; then
    if start_run 3; then
      xdotool mousemove 50 159 click 3
      sleep 1
      xdotool key Up Up Up Return
      if wait_until 15 gps_interval_shown; then
        sleep 1
        # Into the interval's edit at its place in the dialog (template 200 x 84 units, the edit at 86, 26
        # and 60 x 12), wherever the dialog stands; the keys then reach the edit, its text selected (the
        # edit knows no Ctrl+A).
        dialog_click 'Set GPS interval' 200 84 116 32
        xdotool key End shift+Home
        xdotool type 60
        sleep 1
        screenshot gpsinterval
        # Its OK button (at 70, 62 and 56 x 16 units).
        dialog_click 'Set GPS interval' 200 84 98 70
        wait_until 15 since_mark '^gps interval .* 1 0 60 2: kept' ||
          echo "no position report interval reached the fake platform: see $build/fakeplatform.log" >&2
      else
        echo "the position report interval dialog did not open" >&2
      fi
    fi
    end_run
  fi
}

# Local recording through the disk manager (diskmanage.png): the first vehicle's entry below its
# picture preview records all its channels (on C:, the only drive the prefix's disk settings allow);
# the Settings menu's second entry opens the record manager and its "Disks..." (at the window's
# bottom right) the disk manager's dialog, with C:'s space and the recordings it takes.
record_manager_shown() { xwininfo -root -tree -display "$DISPLAY" 2>/dev/null | grep -q '"Records - '; }
disk_manage_shown() { xwininfo -root -tree -display "$DISPLAY" 2>/dev/null | grep -q '"Disk management"'; }
shoot_disk_manage() {
  local X Y WIDTH HEIGHT SCREEN WINDOW
  xdotool mousemove 50 159 click 3
  sleep 1
  xdotool key Down Down Return
  wait_until 20 since_mark '^live ' || echo "the recording asked the fake platform for no live video" >&2
  sleep 5
  open_menu settings
  xdotool key Down Down Return
  if ! wait_until 15 record_manager_shown; then
    echo "the record manager did not open" >&2
    return 0
  fi
  sleep 1
  eval "$(xdotool search --name '^Records - ' getwindowgeometry --shell 2>/dev/null | head -n 6)"
  xdotool mousemove "$((X + WIDTH - 62))" "$((Y + HEIGHT - 26))" click 1
  # The settings menu that opened the manager may take that first click for itself: once more if no
  # dialog came.
  sleep 2
  disk_manage_shown || xdotool click 1
  if wait_until 15 disk_manage_shown; then
    sleep 2
    # The recordings each drive takes are the list's last column, which the dialog keeps at no width:
    # pulled open by the divider after the free space (the list's fourth, 440 pixels in).
    eval "$(xdotool search --name '^Disk management$' getwindowgeometry --shell 2>/dev/null | head -n 6)"
    xdotool mousemove "$((X + 471))" "$((Y + 57))" mousedown 1
    xdotool mousemove "$((X + 500))" "$((Y + 57))" mousemove "$((X + 560))" "$((Y + 57))" mouseup 1
    sleep 1
    screenshot diskmanage
    xdotool key Escape
    sleep 1
  else
    echo "the disk manager's dialog did not open" >&2
  fi
}
tour_diskmanage() {
  if command -v xdotool >/dev/null; then
    if start_run 3; then
      shoot_disk_manage
    fi
    end_run
  fi
}

# Motion detection (motion.png): the first vehicle's item opened in the tree, its first channel's menu
# and that menu's last entry; the dialog shows the channel's snapshot under the grid once the fake's
# snapshot and the channel's motion block (2/19) have come; an area dragged over the grid is in the
# picture, and OK sends it (2/21), which the fake logs and keeps.
motion_shown() { xwininfo -root -tree -display "$DISPLAY" 2>/dev/null | grep -q '"Motion detection - '; }
tour_motion() {
  if command -v xdotool >/dev/null; then
    if start_run 3; then
      xdotool mousemove 50 159 click 1
      sleep 1
      xdotool mousemove 135 175 click 3
      sleep 1
      xdotool key Up Return
      if wait_until 20 motion_shown && wait_until 30 since_mark '^motion read ' &&
        wait_until 30 since_mark '^snapshot of '; then
        sleep 4
        dialog_drag 'Motion detection - ' 340 290 120 90 200 140
        sleep 1
        screenshot motion
        # Its OK button (at 150, 264 and 56 x 16 units).
        dialog_click 'Motion detection - ' 340 290 178 272
        wait_until 15 since_mark '^motion set .*: kept' ||
          echo "no motion area reached the fake platform: see $build/fakeplatform.log" >&2
        sleep 1
        dialog_click 'Motion detection - ' 340 290 302 272
      else
        echo "the motion detection dialog did not show its snapshot and parameters" >&2
      fi
    fi
    end_run
  fi
}

# The fee, storage-media and lost lists (feelists.png): the fake gives some vehicles an ended or ending
# service period, a disk alarm or a long silence from the next login on; the tree's root menu's last
# entry lists them, on the fee tab first.
feelists_shown() { xwininfo -root -tree -display "$DISPLAY" 2>/dev/null | grep -q '"Status statistics"'; }
tour_feelists() {
  if command -v xdotool >/dev/null; then
    echo "attention on" >&3
    if start_run 3; then
      xdotool mousemove 40 127 click 3
      sleep 1
      xdotool key Up Return
      if wait_until 15 feelists_shown; then
        sleep 2
        screenshot feelists
        xdotool key Escape
      else
        echo "the fee lists did not open" >&2
      fi
    fi
    end_run
    echo "attention off" >&3
  fi
}

# A vehicle's traffic (netflow.png) and its statistics (netflowstat.png): server switch 3 offers the
# traffic entries of a vehicle's menu (above the position report interval: the fourth and fifth from
# the menu's end); both read the vehicle's traffic block from the fake (6/38).
netflow_shown() { xwininfo -root -tree -display "$DISPLAY" 2>/dev/null | grep -q '"Traffic settings'; }
netflowstat_shown() { xwininfo -root -tree -display "$DISPLAY" 2>/dev/null | grep -q '"Traffic statistics"'; }
tour_netflow() {
  if command -v xdotool >/dev/null; then
    echo "switches 13" >&3
    if start_run 3; then
      xdotool mousemove 50 159 click 3
      sleep 1
      xdotool key Up Up Up Up Return
      if wait_until 15 netflow_shown && wait_until 15 since_mark '^netflow read '; then
        sleep 2
        screenshot netflow
        # Its Cancel button (at 234, 238 and 58 x 16 units).
        dialog_click 'Traffic settings' 300 262 263 246
      else
        echo "the traffic dialog did not read the vehicle's traffic: see $build/fakeplatform.log" >&2
      fi
      log_mark=$(wc -l <"$build/fakeplatform.log")
      xdotool mousemove 50 159 click 3
      sleep 1
      xdotool key Up Up Up Up Up Return
      if wait_until 15 netflowstat_shown && wait_until 15 since_mark '^netflow read '; then
        sleep 2
        screenshot netflowstat
        xdotool key Escape
      else
        echo "the traffic statistics did not read the vehicle's traffic: see $build/fakeplatform.log" >&2
      fi
    fi
    end_run
    echo "switches 5" >&3
  fi
}

# The alarm linkage dialog (alarm-linkage.png): the Settings menu's linkage entry, the third from the
# menu's end. In the dialog the first vehicle (below its group) is clicked in the tree, then by keyboard
# (the boxes follow the tree in tab order) its first alarm type's preview and sound checked and
# beep.wav chosen.
alarm_linkage_shown() { xwininfo -root -tree -display "$DISPLAY" 2>/dev/null | grep -q '"Alarm linkage"'; }
alarm_linkage_click() {
  local X Y WINDOW WIDTH HEIGHT SCREEN
  eval "$(xdotool search --name 'Alarm linkage' getwindowgeometry --shell 2>/dev/null | head -n 6)"
  xdotool mousemove "$((X + $1))" "$((Y + $2))" click 1
}
tour_alarm_linkage() {
  if command -v xdotool >/dev/null; then
    if start_run 3,5; then
      open_menu settings
      xdotool key Up Up Up Return
      if wait_until 15 alarm_linkage_shown; then
        sleep 1
        alarm_linkage_click 111 83
        sleep 1
        xdotool key Tab Tab space Tab Tab space Tab b
        sleep 1
        screenshot alarm-linkage
        xdotool key Escape
        sleep 1
      else
        echo "the alarm linkage dialog did not open" >&2
      fi
    fi
    end_run
  fi
}

# The fuel calibration page (fuel.png): the Settings menu's last entry opens it and it downloads every
# vehicle's table from the fake platform (a seeded one on every third vehicle). A click on its tree's
# root row (the tree panel 200 pixels wide at the page's left, 30 below its top, its groups open), then
# Down to the first group, Right to its first vehicle and Down three times to Bus 107 (the fleet's
# seventh vehicle), whose seeded table the page shows.
fuel_page_shown() { xwininfo -root -tree -display "$DISPLAY" 2>/dev/null | grep -q '"Oil calibration"'; }
tour_fuel() {
  if command -v xdotool >/dev/null; then
    if start_run 3; then
      open_menu settings
      xdotool key Up Return
      if wait_until 15 fuel_page_shown && wait_until 20 since_mark '^fuel tables downloaded'; then
        sleep 2
        eval "$(xdotool search --name 'Oil calibration' getwindowgeometry --shell 2>/dev/null | head -n 6)"
        xdotool mousemove "$((X + 40))" "$((Y + 40))" click 1
        sleep 1
        xdotool key Down Right Down Down Down
        sleep 2
        screenshot fuel
        xdotool key Escape
        sleep 1
      else
        echo "the fuel calibration page did not open or downloaded nothing: see $build/fakeplatform.log" >&2
      fi
    fi
    end_run
  fi
}

# The text message window (text-chat.png): with the fleet's text vehicles, the tree root's first entry
# opens the window with every vehicle that takes texts; the fake refuses the first vehicle's text
# (camerafail), so its answer is a line of the pane.
text_chat_shown() { xwininfo -root -tree -display "$DISPLAY" 2>/dev/null | grep -q '"Send text message"'; }
tour_text_chat() {
  if command -v xdotool >/dev/null; then
    echo "textvehicles on" >&3
    echo "camerafail 10001" >&3
    if start_run 3; then
      xdotool mousemove 50 125 click 1
      sleep 1
      xdotool mousemove 50 125 click 3
      sleep 1
      xdotool key Down Return
      if wait_until 15 text_chat_shown; then
        sleep 1
        xdotool type "Please return to the depot"
        xdotool key Return
        wait_until 20 since_mark "^text 10001 'Please return to the depot': answered 1" ||
          echo "no text reached the fake platform: see $build/fakeplatform.log" >&2
        sleep 3
        screenshot text-chat
      else
        echo "the text message window did not open" >&2
      fi
    fi
    end_run
    echo "cameraok 10001" >&3
    echo "textvehicles off" >&3
  fi
}

# The my-map page with a drawn area (mymap.png): with display flag 5 the map stands beside the grid and
# the left tab bar offers the my-map page (server switch 0, every right). The map's rectangle tool (its
# second button, 301, 91) and a drag over the sea south-west of the city open the marker editor; a name
# and its OK (the editor is centred: 145, 203 of its 240 x 216 dialog units) add the area on the fake
# platform, which logs it; the saved box's OK (centred on the screen) ends the editor. Then the page's
# tab (163, 84) and its Areas button (162, 111) list the area beside the fake's depot yard.
mymap_editor_shown() { xwininfo -root -tree -display "$DISPLAY" 2>/dev/null | grep -q '"Add rectangle'; }
mymap_editor_gone() { ! mymap_editor_shown; }
tour_mymap() {
  if command -v xdotool >/dev/null; then
    if start_run 3,5; then
      xdotool mousemove 301 91 click 1
      sleep 1
      xdotool mousemove 313 439 mousedown 1 mousemove 380 480 mousemove 439 522 mouseup 1
      if wait_until 20 mymap_editor_shown; then
        sleep 1
        xdotool type "Drawn yard"
        dialog_click "Add rectangle" 240 216 145 203
        if wait_until 20 since_mark '^map marker .* added: Drawn yard'; then
          sleep 1
          xdotool mousemove 639 579 click 1
          wait_until 10 mymap_editor_gone || echo "the marker editor did not close" >&2
          xdotool mousemove 163 84 click 1
          sleep 1
          xdotool mousemove 162 111 click 1
          sleep 2
          screenshot mymap
        else
          echo "no map marker reached the fake platform: see $build/fakeplatform.log" >&2
        fi
      else
        echo "the marker editor did not open" >&2
      fi
    fi
    end_run
  fi
}

# The track-in-fence query (fence.png): on the map page (display flag 5) the area query button of the
# main map's toolbar (the fifth of its row, 8 pixels into the map at the page's top left, 32 pixels a
# button) and a rectangle dragged over the city's centre open the fence dialog; its OK asks the fake
# platform for today's visits of every vehicle of the tree, and the shot waits for their rows' text.
fence_shown() { xwininfo -root -tree -display "$DISPLAY" 2>/dev/null | grep -q '"Vehicles in an area"'; }
# Dark pixels of the rows' text in the result list (130 to 494 by 46 to 272 of the 520 x 300 template).
fence_rows_shown() {
  local X Y WINDOW WIDTH HEIGHT SCREEN n
  eval "$(xdotool search --name '^Vehicles in an area' getwindowgeometry --shell 2>/dev/null | head -n 6)"
  [ -n "${WIDTH:-}" ] || return 1
  n=$(xwd -root -display "$DISPLAY" | convert xwd:- -crop "$((WIDTH * 364 / 520))x$((HEIGHT * 226 / 300))+$((X + WIDTH * 130 / 520))+$((Y + HEIGHT * 46 / 300))" \
    +repage -threshold 30% -negate -format '%[fx:int(w*h*mean)]' info: 2>/dev/null)
  [ "${n:-0}" -gt 3000 ]
}
tour_fence() {
  if command -v xdotool >/dev/null; then
    if start_run 3,5; then
      sleep 5
      xdotool mousemove 399 92 click 1
      sleep 1
      xdotool mousemove 440 240 mousedown 1 mousemove 600 330 mousemove 752 418 mouseup 1
      if wait_until 15 fence_shown; then
        sleep 2
        dialog_click "Vehicles in an area" 520 300 65 285
        if wait_until 60 since_mark '^fence query of .* visits'; then
          wait_until 60 fence_rows_shown || echo "the fence dialog showed no rows" >&2
          screenshot fence
        else
          echo "the fence dialog asked the fake platform nothing: see $build/fakeplatform.log" >&2
        fi
      else
        echo "the fence dialog did not open" >&2
      fi
    fi
    end_run
  fi
}

# The SMS commands (devlogin.png, sms-commands.png): with the fleet's SIM numbers, the first vehicle's
# SMS sub-menu (the fifth entry from the menu's end) opened by Right, and in it the device number
# command (the fourth entry: three commands to vehicles come first). It asks for the vehicle's device
# login (template 184, 200 x 118 units: the password's edit at 66, 42 and 120 x 12; OK at 70, 96 and
# 56 x 16), in devlogin.png once a password is typed; after OK the command dialog (template 218, 240 x
# 206 units) opens with the vehicle's device number (the field at 80, 70 and 144 x 12); a new number
# typed there, in sms-commands.png; its OK sends it (at 126, 182 and 50 x 14: 175 units down the
# window, whose caption bar adds to its height; the skinned dialog takes no Return), and the fake
# platform logs the command text (2/62) with the login's password masked.
window_shown() { xdotool search --onlyvisible --name "$1" >/dev/null 2>&1; }
tour_sms() {
  if command -v xdotool >/dev/null; then
    echo "textvehicles on" >&3
    if start_run 3; then
      xdotool mousemove 50 159 click 3
      sleep 1
      xdotool key Up Up Up Up Up Right Down Down Down Return
      if wait_until 15 window_shown '^Device login-'; then
        sleep 1
        dialog_click 'Device login-' 200 118 126 48
        xdotool key End shift+Home
        xdotool type s3cret
        sleep 1
        screenshot devlogin
        dialog_click 'Device login-' 200 118 98 104
        if wait_until 15 window_shown '^SMS-'; then
          sleep 1
          dialog_click 'SMS-' 240 206 152 72
          xdotool key End shift+Home
          xdotool type 20120
          sleep 1
          screenshot sms-commands
          dialog_click 'SMS-' 240 206 151 175
          wait_until 20 since_mark "SETNUM:20120': answered 0 (2/62)" ||
            echo "no SMS command reached the fake platform: see $build/fakeplatform.log" >&2
        else
          echo "the SMS command dialog did not open after the device login" >&2
        fi
      else
        echo "the SMS command did not ask for the device login" >&2
      fi
    fi
    end_run
    echo "textvehicles off" >&3
  fi
}

# The device upgrade (upgrade.png) and the device information (devinfo.png): the tree's first two
# vehicles, each by its menu's device upgrade entry (the third, below the picture preview and the
# recording of every channel), go into the upgrade
# dialog; Browse takes the MDVR sample from UpgradeSamples beside the program, Upgrade uploads it to the
# fake's data server and both devices upgrade from it. Once the first is back from its reboot, its menu's
# last entry shows its information with the file's name as its version.
upgrade_shown() { xwininfo -root -tree -display "$DISPLAY" 2>/dev/null | grep -q '"Device upgrade"'; }
open_file_shown() { xwininfo -root -tree -display "$DISPLAY" 2>/dev/null | grep -q '"Open"'; }
devinfo_shown() { xwininfo -root -tree -display "$DISPLAY" 2>/dev/null | grep -q '"Vehicle information"'; }
upgrades_done() { [ "$(tail -n +"$((log_mark + 1))" "$build/fakeplatform.log" | grep -c '^device upgrade of .*: upgraded')" -ge 2 ]; }
tour_upgrade() {
  [ -f "$build/bin/UpgradeSamples/MDVR_V3.9.1.crc" ] || echo "no upgrade sample beside the program: the upgrade run is left out" >&2
  if command -v xdotool >/dev/null && [ -f "$build/bin/UpgradeSamples/MDVR_V3.9.1.crc" ]; then
    if start_run 3; then
      for row in 159 175; do
        xdotool mousemove 50 "$row" click 3
        sleep 1
        xdotool key Down Down Down Return
        wait_until 10 upgrade_shown || break
        sleep 1
      done
      if upgrade_shown; then
        # Browse (274, 189 and 69 x 15 units of 349 x 252), the sample's path typed into the file dialog.
        dialog_click 'Device upgrade' 349 252 308 196
        if wait_until 10 open_file_shown; then
          xdotool type --delay 20 "${VEXRA_BUILD_DRIVE^^}\\bin\\UpgradeSamples\\MDVR_V3.9.1.crc"
          xdotool key Return
          sleep 2
          # Upgrade (215, 226 and 62 x 16 units).
          dialog_click 'Device upgrade' 349 252 246 234
          wait_until 60 upgrades_done || echo "the two devices were not upgraded: see $build/fakeplatform.log" >&2
          # The run's closing message, centred on the screen with its one button at the bottom, is
          # answered; the dialog is raised again for the shot (Xvfb has no compositor: the skinned
          # windows' shadows may stand over it once the modal message has gone).
          sleep 2
          xdotool mousemove 640 580 click 1
          sleep 1
          xdotool search --name '^Device upgrade' windowraise 2>/dev/null || true
          sleep 1
          screenshot upgrade
          dialog_click 'Device upgrade' 349 252 312 234
        else
          echo "the upgrade dialog's file dialog did not open" >&2
        fi
      else
        echo "the device upgrade dialog did not open" >&2
      fi
      # The first vehicle back online after its reboot, its information.
      wait_until 20 since_mark '^online ' || true
      sleep 2
      xdotool mousemove 50 159 click 3
      sleep 1
      xdotool key Up Return
      if wait_until 15 devinfo_shown && wait_until 15 since_mark '^device status of '; then
        sleep 2
        screenshot devinfo
        since_mark '^software version of ' || echo "no device reported a new version" >&2
      else
        echo "the device information did not open or asked no status: see $build/fakeplatform.log" >&2
      fi
    fi
    end_run
  fi
}

# A file-mode vehicle's configuration (devconfig-file.png): Bus 129, a mobile terminal of class 6 in the
# airport depot, by its menu's last entry ("Parameter configuration"); the dialog downloads the device's
# configuration file from the fake's data server and our file panel lists its named fields.
# Bus 129's menu entry opens it; true once the configuration file came from the fake.
open_file_config() {
  xdotool mousemove 141 333 click 3
  sleep 1
  xdotool key Up Return
  wait_until 20 devconfig_shown && wait_until 20 since_mark '^configuration download of .*bytes'
}
tour_file_config() {
  if command -v xdotool >/dev/null; then
    if start_run 3; then
      if open_file_config; then
        sleep 3
        screenshot devconfig-file
      else
        echo "the file-mode configuration did not download: see $build/fakeplatform.log" >&2
      fi
    fi
    end_run
  fi
}

# A finished batch configuration (batch.png): Bus 129's file-mode configuration as in the block before,
# its "Save to several devices" (1004, at 478, 455 pixels into the dialog the panel sized to 790 x 470), the
# device selection's first group checked (Home, Down, Space in its tree, then OK at 101, 235 of 190 x 250), in the
# batch window (351 x 282) Config (1199 at 258, 266): the unchanged configuration leaves only all
# parameters, preselected. Once the fake's devices stop applying, the closing message is confirmed.
select_shown() { xwininfo -root -tree -display "$DISPLAY" 2>/dev/null | grep -q '"Select devices"'; }
batch_shown() { xwininfo -root -tree -display "$DISPLAY" 2>/dev/null | grep -q '"Parameter configuration"'; }
batch_sets() { tail -n +"$((log_mark + 1))" "$build/fakeplatform.log" 2>/dev/null | grep -c '^configuration set of ' || true; }
# Up to a minute, until no device applied the file for three seconds.
batch_settled() {
  local before _
  for _ in $(seq 20); do
    before=$(batch_sets)
    sleep 3
    [ "$before" -gt 0 ] && [ "$(batch_sets)" = "$before" ] && return 0
  done
  return 1
}
tour_batch() {
  if command -v xdotool >/dev/null; then
    if start_run 3; then
      if open_file_config; then
        sleep 3
        dialog_click "Bus 129 - Parameter configuration" 790 470 478 455
        if wait_until 15 select_shown; then
          sleep 2
          dialog_click "Select devices" 190 250 60 40
          xdotool key Home Down space
          sleep 1
          dialog_click "Select devices" 190 250 101 235
          if wait_until 15 batch_shown; then
            sleep 2
            dialog_click "Parameter configuration" 351 282 258 266
            if wait_until 60 since_mark '^configuration set of ' && batch_settled; then
              # The closing message box, centred on the screen: its OK button, 67 pixels below the middle.
              xdotool mousemove 640 579 click 1
              sleep 2
              screenshot batch
            else
              echo "the batch configured no device: see $build/fakeplatform.log" >&2
            fi
          else
            echo "the batch configuration did not open" >&2
          fi
        else
          echo "the device selection did not open from the file-mode configuration" >&2
        fi
      else
        echo "the file-mode configuration did not download: see $build/fakeplatform.log" >&2
      fi
    fi
    end_run
  fi
}

# A recording over midnight (record-midnight-axis.png, record-midnight-playback.png): the tree's first
# vehicle holds on its first channel one from 23:50:00 to 00:10:00 of the next day. Its channel selected,
# the record tab's download-server search lists its day; the time axis (found on the screen by its fill,
# #F2F2F2, one row a channel) shows the bar from 23:50 to the day's end; a double-click on it at 23:54
# plays it from there, and the slider moves on.
axis_box() {
  # Below the playback controls, whose background has the same grey.
  xwd -root -display "$DISPLAY" | convert xwd:- -crop 1030x324+250+700 +repage -fill black +opaque '#F2F2F2' \
    -fill white -opaque '#F2F2F2' -format '%@' info: 2>/dev/null
}
tour_midnight() {
  if command -v xdotool >/dev/null; then
    if start_run 3; then
      xdotool mousemove 50 159 click 1
      sleep 1
      xdotool mousemove 135 175 click 1
      sleep 1
      xdotool mousemove 654 24 click 1
      sleep 2
      xdotool mousemove 32 345 click 1
      sleep 0.5
      xdotool mousemove 203 527 click 1
      wait_until 20 since_mark 'download search recordings' || echo "the record search asked for nothing" >&2
      sleep 3
      screenshot record-midnight-axis
      local box w h x y
      box=$(axis_box)
      if [[ $box =~ ^([0-9]+)x([0-9]+)\+([0-9]+)\+([0-9]+)$ ]]; then
        w=${BASH_REMATCH[1]} h=${BASH_REMATCH[2]} x=$((250 + BASH_REMATCH[3])) y=$((700 + BASH_REMATCH[4]))
        # 23:54 of the day; the middle of the first of the vehicle's four rows.
        xdotool mousemove $((x + 86040 * w / 86400)) $((y + (h - 16) / 8)) click --repeat 2 --delay 80 1
        wait_until 20 since_mark '^playback of .*-235000-001000-.* from ' ||
          echo "the double-click on the midnight bar played nothing: see $build/fakeplatform.log" >&2
        sleep 8
        screenshot record-midnight-playback
      else
        echo "the record time axis was not found on the screen" >&2
      fi
    fi
    end_run
  fi
}

# Pixels of the played line's blue (#2060E0) in the track page's map.
track_drawn() {
  local n
  n=$(xwd -root -display "$DISPLAY" | convert xwd:- -crop 1000x560+250+70 +repage -fuzz 8% -fill white \
    +opaque '#2060E0' -fill black -opaque '#2060E0' -format '%[fx:int(w*h*(1-mean))]' info: 2>/dev/null)
  [ "${n:-0}" -gt 100 ]
}
# The track page (track.png), last. With display flags 4 and 5 the top bar shows the track tab beside the
# video tab; a vehicle chosen in the tree becomes the page's vehicle, Search asks the fake platform for
# today's track, and it plays on the page's own map while the rest arrives.
tour_track() {
  if command -v xdotool >/dev/null; then
    if start_run 3,4,5; then
      xdotool mousemove 120 750 click 1
      sleep 1
      xdotool mousemove 654 24 click 1
      sleep 2
      xdotool mousemove 179 511 click 1
      wait_until 30 since_mark '^track of ' || echo "the track page asked for no track" >&2
      # The whole day sent, the page plays it from its start: the shot once its line is on the map.
      wait_until 60 since_mark '^track answer sent' || echo "the track answer did not end" >&2
      wait_until 20 track_drawn || echo "no track was drawn on the track page's map" >&2
      sleep 3
      screenshot track
    fi
    end_run
  fi
}

# The tour: a client run a row, in order: the window it shows | its action | the screenshots it leaves.
# A run whose shots are missing afterwards is named; the tour goes on.
tour_steps=(
  "vexra - Log in | tour_login | login"
  "the main window: live video, grids, tips, menus, settings, records | tour_main | main live record-search record-rows playback grid4 grid16 grid64 richtip menus settings downloads"
  "the main window: control panel, snapshot, picture feed | tour_control | control-ptz control-colour snapshot pictures"
  "Push-to-talk intercom | tour_intercom | intercom"
  "the control panel's voice page | tour_voice | control-voice"
  "the map page | tour_map | map"
  "<vehicle> - Parameter configuration | tour_devconfig | devconfig devconfig-network devconfig-wifi devconfig-ports devconfig-encoding devconfig-record devconfig-alarm devconfig-serial devconfig-centre devconfig-maintenance devconfig-search"
  "Polling setup | tour_poll_setup | tour-setup"
  "the event panel; Alarm shield | tour_events | events alarm-shield"
  "the bus management page | tour_rfid | rfid"
  "the report page | tour_reports | reports"
  "the device call's message box | tour_devicecall | devicecall"
  "Set GPS interval | tour_gpsinterval | gpsinterval"
  "Records; Disk management | tour_diskmanage | diskmanage"
  "Motion detection - <channel> | tour_motion | motion"
  "Status statistics | tour_feelists | feelists"
  "Traffic settings; Traffic statistics | tour_netflow | netflow netflowstat"
  "Alarm linkage | tour_alarm_linkage | alarm-linkage"
  "Oil calibration | tour_fuel | fuel"
  "Send text message | tour_text_chat | text-chat"
  "the my-map page | tour_mymap | mymap"
  "Vehicles in an area | tour_fence | fence"
  "Device login-; SMS- | tour_sms | devlogin sms-commands"
  "Device upgrade; Vehicle information | tour_upgrade | upgrade devinfo"
  "Bus 129 - Parameter configuration | tour_file_config | devconfig-file"
  "Select devices; Parameter configuration | tour_batch | batch"
  "the track page | tour_track | track"
  "the record search: a recording over midnight | tour_midnight | record-midnight-axis record-midnight-playback"
)
# Some steps alone (VEXRA_TOUR_STEPS="tour_track ..."): the saved login the main step would leave first.
[ -z "${VEXRA_TOUR_STEPS:-}" ] ||
  wine_do reg add "$profile\\user-psw-ip" /v '#1' /d "$(field user),$(field password),127.0.0.1" /f >/dev/null
for step in "${tour_steps[@]}"; do
  IFS='|' read -r window action shots <<<"$step"
  action=${action// /}
  [ -z "${VEXRA_TOUR_STEPS:-}" ] || [[ " $VEXRA_TOUR_STEPS " == *" $action "* ]] || continue
  if ! "$action"; then
    # Without the client's data folder nothing can log in by itself: the login window was all.
    [ "$action" != tour_login ] || exit 0
  fi
  for shot in $shots; do
    [ -f "$build/screens/$shot.png" ] || echo "the tour left no $shot.png (${window% })" >&2
  done
done
