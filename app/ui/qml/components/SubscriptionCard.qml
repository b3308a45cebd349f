import QtQuick
import QtQuick.Controls
import Vesk.Ui

// The signed-in subscription, for the settings screen under its "Account" heading: renewal while
// the account is not active, the profile with its plan status and a refresh button, the token
// copy and the logout. Without a profile it takes no space. While a logout runs the rows' actions
// are disabled (not the refresh) and a thin progress bar shows 8 px under the card.
Column {
    id: card
    objectName: "subscriptionCard"
    readonly property SubscriptionCardModel model: cardModel
    visible: cardModel.shown
    height: visible ? implicitHeight : 0
    spacing: 8

    SubscriptionCardModel { id: cardModel }

    GroupedCard {
        width: card.width
        ListRow {
            objectName: "renewalRow"
            width: parent ? parent.width : 0
            visible: cardModel.showsRenewal
            title: cardModel.renewalTitle
            tint: Theme.palette.accentForeground
            tappable: true
            enabled: !cardModel.loggingOut
            trailing: Icon {
                width: 20
                height: 20
                name: "chevronEnd"
                mirrored: LayoutMirroring.enabled
                color: Theme.palette.accentForeground
            }
            onTapped: cardModel.openRenewal()
        }
        ListRow {
            objectName: "profileRow"
            width: parent ? parent.width : 0
            title: cardModel.profileName
            subtitle: cardModel.planStatus
            trailing: ToolButton {
                objectName: "profileRefresh"
                iconName: "refresh"
                ToolTip.text: Texts.table.text("pages.profiles.update")
                ToolTip.visible: hovered
                onClicked: cardModel.refreshProfile()
            }
        }
        ListRow {
            objectName: "tokenRow"
            width: parent ? parent.width : 0
            iconName: "copy"
            title: Texts.table.text("auth.copyToken")
            subtitle: cardModel.hasToken ? "" : Texts.table.text("auth.noTokenStored")
            tappable: true
            enabled: cardModel.hasToken && !cardModel.loggingOut
            onTapped: cardModel.copyToken()
        }
        ListRow {
            objectName: "logoutRow"
            width: parent ? parent.width : 0
            iconName: "logout"
            title: Texts.table.text("auth.logout")
            tint: Theme.palette.danger
            tappable: true
            enabled: !cardModel.loggingOut
            onTapped: cardModel.logOut()
        }
    }
    ProgressBar {
        objectName: "logoutProgress"
        visible: cardModel.loggingOut
        width: card.width
        indeterminate: true
    }
}
