// How the uploader's core tells its user what happened: messages as the
// dialog shows them in message boxes, and the progress of an upload.
#pragma once

namespace qe::uploader {

enum class Icon { None, Error };

class UploaderReport {
 public:
  virtual ~UploaderReport() = default;
  virtual void message(const char* title, const char* text, Icon icon) = 0;
  virtual void progress(int position, int range) = 0;
};

}  // namespace qe::uploader
