#pragma once
// Keeps every button of a toolbar on the toolbar: as the window narrows, the captions move
// below the icons and then give way to the icons alone (each caption stays as the button's
// tip), so that no button is pushed into the toolbar's overflow.
class QToolBar;

namespace qv::ui {

// Gives the buttons of bar (its actions' buttons and the tool buttons added as widgets) the
// widest style whose toolbar fits in width pixels: captions beside the icons, below them, or
// icons alone.
void FitToolbar(QToolBar* bar, int width);

}  // namespace qv::ui
