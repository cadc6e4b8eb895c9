#pragma once

// The shared controls' side of the "Yarlo" QML module: types and the engine's image provider.

#include <QObject>
#include <QString>

class QQmlEngine;

// Singleton "UiImages": what NetworkImage asks of C++.
class UiImages : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // The "net" image provider's address of a picture address; "" for an empty one.
    // `exact`: decoded at the size asked for even when that enlarges it.
    Q_INVOKABLE QString source(const QString &address, bool exact = false) const;
};

namespace ui {

void registerQmlTypes();

// Gives an engine what the shared controls need: the "net" and "asset" image providers and the
// icon font.
void prepareEngine(QQmlEngine &engine);

} // namespace ui
