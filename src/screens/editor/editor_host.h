#pragma once
// What the text editor leaves to the file layer and its dialogs: the error box and
// the source-file commands (save, save as, open, new, the offer to save). The editor
// calls them from its hot keys and requests; without a host it shows errors on its
// message row and has no file commands.

#include "editor/clip_store.h"

namespace tivelka {

// The answers of the offer to save a changed text.
enum OfferSaveAnswer : int { offerSaved = -1, offerDeclined = 0, offerCancelled = 2 };

class EditorHost : public ErrorReport {
 public:
  virtual void saveSource() = 0;    // F2
  virtual void saveSourceAs() = 0;  // Shift-F2
  virtual void openSource() = 0;    // F3
  virtual void newSource() = 0;
  virtual OfferSaveAnswer offerSave() = 0;
  // The text was emptied and named anew by a request from outside the file commands.
  virtual void textCleared() {}
};

}  // namespace tivelka
