# Sourced by tools/run-client.sh and tools/screentour.sh: the client's settings files and registry,
# and what the fake platform printed when it started (FAKE_OUT names its output: $fake_out).
wine_do() { /usr/lib/wine/wine64 "$@" </dev/null 2>/dev/null | tr -d '\r' || true; }
profile='HKCU\Software\vexra\vexra'

# KEY=value in [SECTION] of an INI file, replaced or added.
set_ini() {
  local file=$1 section=$2 key=$3 value=$4
  awk -v s="[$section]" -v k="$key" -v v="$value" '
    { sub(/\r$/, "") }
    $0 == s { print; in_s = 1; next }
    /^\[/ { if (in_s && !done) { print k "=" v; done = 1 } in_s = 0 }
    in_s && index($0, k "=") == 1 { if (!done) print k "=" v; done = 1; next }
    { print }
    END { if (!done) { if (!in_s) print s; print k "=" v } }' "$file" >"$file.new" && mv "$file.new" "$file"
}

# A line the fake platform printed at its start ("port: 6605" and the like).
field() { sed -n "s/^$1: //p" "$fake_out" | head -n 1 | tr -d '\r'; }
