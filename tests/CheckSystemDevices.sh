#!/bin/sh
# Runs after the whole suite: the system's memory devices are still the
# character devices they were. A test that aimed the product at one, with a
# fault that replaced what was at the name, would leave a regular file there
# for every program of the machine.
status=0
for device in null:1,3 zero:1,5 full:1,7; do
    name=/dev/${device%%:*}
    number=${device#*:}
    if [ -h "$name" ] || [ ! -c "$name" ]; then
        echo "$name is no character device any more:" >&2
        ls -l "$name" >&2
        status=1
    elif [ "$(stat -c '%t,%T' "$name")" != "$number" ]; then
        echo "$name has the device number $(stat -c '%t,%T' "$name"), not $number" >&2
        status=1
    fi
done
exit $status
