#!/bin/sh
# Stands in for the browser in Wine's browser list: appends the address it was given to urls.log
# beside itself (a copy in the build tree).
printf '%s\n' "$1" >> "${0%/*}/urls.log"
