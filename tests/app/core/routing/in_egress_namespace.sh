#!/usr/bin/env bash
# Runs a command in a network namespace of its own, with loopback up and an egress adapter
# "vesk-egress" (one end of a veth pair) that carries the default route, so the command may switch
# IP forwarding on that adapter without touching the machine's. VESK_EGRESS_ADAPTER names the
# adapter inside; without the privileges for a namespace the command runs as it is, without it.
set -uo pipefail

if [ -z "${VESK_IN_EGRESS_NAMESPACE:-}" ] && unshare -n true 2>/dev/null; then
  VESK_IN_EGRESS_NAMESPACE=1 exec unshare -n "$0" "$@"
fi
unset VESK_EGRESS_ADAPTER
if [ -n "${VESK_IN_EGRESS_NAMESPACE:-}" ]; then
  unset VESK_IN_EGRESS_NAMESPACE
  ip=$(command -v ip || echo /usr/sbin/ip)
  if "$ip" link set lo up &&
     "$ip" link add vesk-egress type veth peer name vesk-peer &&
     "$ip" addr add 10.77.0.2/24 dev vesk-egress &&
     "$ip" link set vesk-egress up && "$ip" link set vesk-peer up &&
     "$ip" route add default via 10.77.0.1 dev vesk-egress; then
    export VESK_EGRESS_ADAPTER=vesk-egress
  fi
fi
exec "$@"
