import QtQuick
import Sorvane.App

Item {
    id: content
    required property CleanerModel model
}
