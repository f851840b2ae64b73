#pragma once
// The Qt backend's side of the kit tests, for the checks that are about Qt itself (the message
// box dialog, window icons): the widget behind a kit window and what it shows as a QImage.
#include <QImage>
#include <QWidget>

#include "kit/kit.h"

namespace kittest {

QWidget* HostWidget(kit::WindowImplBase& window);
QImage GrabImage(kit::WindowImplBase& window);
// What a repaint of `area` alone (window coordinates) gives.
QImage GrabImage(kit::WindowImplBase& window, const kit::Rect& area);

}  // namespace kittest
