import QtQuick
import Pello

// The onboarding card over a dark desktop, for the design snapshots.
Item {
    id: root
    property OnboardingModel model: null
    property PelloSettings settings: null

    Rectangle {
        anchors.fill: parent
        gradient: Gradient {
            GradientStop { position: 0; color: "#1d2233" }
            GradientStop { position: 1; color: "#2b2433" }
        }
    }
    OnboardingView {
        anchors.fill: parent
        model: root.model
        settings: root.settings
        snapshotMode: true
        t: 0.6
    }
}
