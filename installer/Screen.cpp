/*
 * Changes the top of Qt's override cursor stack when one exists, so repeated calls add no entries.
 */
#include "Screen.h"

#include <QApplication>
#include <QCursor>
#include <QWidget>
#include <QWindow>

#include "text.h"

void SetScreenCursor(Qt::CursorShape shape) {
  if (QApplication::overrideCursor())
    QApplication::changeOverrideCursor(QCursor(shape));
  else
    QApplication::setOverrideCursor(QCursor(shape));
}
