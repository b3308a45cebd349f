import QtQuick
import Vesk.Ui

// The location card under the orb.
LocationPlaceholderCard {
}
