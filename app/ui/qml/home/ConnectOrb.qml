import QtQuick
import Vesk.Ui

// The orb slot: the orb drawn from the connection, latency and account verdict.
OrbView {
    id: slot
    objectName: "connectOrb"
    tint: orbModel.tint
    label: orbModel.label
    ring: orbModel.ring
    enabled: orbModel.enabled
    dimmed: orbModel.dimmed
    connected: orbModel.connected
    onPressed: orbModel.press()

    ConnectOrbModel { id: orbModel }
}
