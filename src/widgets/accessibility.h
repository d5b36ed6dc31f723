#pragma once

class QWidget;

// What the toolkit's controls tell a screen reader (AT-SPI on Linux, through Qt's accessibility):
// - an input indicator is a check box that is checked while its input is active, and read-only;
// - a lamp is a check box that is checked while it is lit, and read-only;
// - the up-down spinner is a spin box with its value, its range and the actions increase and
//   decrease;
// - a decoration (a line, an empty box) is left out: the frame that holds it does not list it.
namespace widgets {

// Puts the toolkit's accessible interfaces in place; once per program, before any is asked for.
// Idempotent.
void installAccessibility();

// A widget that only decorates: a screen reader does not see it. Marked before its container is
// first asked for, so that the container's interface leaves it out.
void markDecoration(QWidget &widget);
bool isDecoration(const QWidget &widget);

// Tells a screen reader, if one listens, that the control's checked state has changed.
void notifyCheckedChanged(QWidget &widget);

} // namespace widgets
