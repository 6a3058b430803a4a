// What the host draws: one frame of a gauge composed from its records and
// its callbacks' latest results, and the files the frames are written to.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "bench/core/bitmap.h"
#include "bench/core/gauge.h"

// The needle's direction for a value, in degrees clockwise from +x: the
// angle is interpolated between the two rows around the value, and stays on
// the first or last row outside them.
double needle_degrees(const NeedleElement& needle, double value);

// The background, then every element in tree order over it, black being
// transparent in everything drawn over the background; an element whose
// image_flags hold Hidden is not shown. Uses the gauge's
// latest readings.
Image compose(Gauge& gauge);

// A rectangle outlined two pixels wide inside its edges, with a word in
// small type at its top: what a panel shows where a gauge could not be drawn.
// A word wider than the inside (label_width) or a rectangle lower than 18
// pixels has it on a black strip 14 rows high just above the rectangle, or
// just below where there are not 14 rows above.
void outline(Image& image, int left, int top, int right, int bottom, uint32_t rgb, const std::string& word);
int label_width(const std::string& word);  // the word's width with its margins

// A picture file written a band of rows at a time, top row first, so that
// no picture is ever held whole at its full size: PNG through the Windows
// Imaging Component, or BMP when the name ends ".bmp".
class PictureFile {
 public:
  PictureFile(const std::string& path, int width, int height);
  ~PictureFile();
  // The rows of `band`, every pixel `factor` times across and down.
  bool write(const Image& band, int factor = 1);
  bool close();  // false unless every row was written and the file is whole
  // Why the file could not be made, in a user's words; empty when it could.
  const std::string& why() const;

 private:
  struct Writer;
  std::unique_ptr<Writer> writer_;
};

// `image` enlarged `factor` times (nearest neighbour) into a file; `why`,
// if given, is told why not.
bool write_image(const Image& image, const std::string& path, int factor = 1, std::string* why = nullptr);
// A PNG or BMP file the bench wrote, read back whole; what is wrong with it,
// or an empty string.
std::string read_picture(const std::string& path, Image& out);
// "cannot write PATH: WHY", or without the reason where there is none.
std::string cannot_write(const std::string& path, const std::string& why);

// A frame's place on a contact sheet is at most this many pixels a side.
constexpr int kThumbnailSide = 256;
// The frame as drawn at `scale` while that fits kThumbnailSide, else at the
// largest whole scale that fits, or (a frame larger than that) shrunk.
Image thumbnail(const Image& frame, int scale);

// Frames side by side, `columns` a row, each labelled underneath, as
// thumbnails: a row of them is written as soon as it is full, so the sheet
// is never held whole. `frames` is how many will be added; a sheet not
// closed whole is deleted.
class ContactSheet {
 public:
  ContactSheet(const std::string& path, int frames, int columns);
  ~ContactSheet();
  bool add(const Image& frame, int scale, const std::string& label);
  bool close();
  std::string why() const;  // as PictureFile's

 private:
  std::string path_;
  int frames_, columns_, added_ = 0, width_ = 0, height_ = 0;
  bool closed_ = false;
  Image band_;
  std::unique_ptr<PictureFile> file_;
};

// The folder `path` would go into, as written ("out/" for "out/home.png";
// empty for a bare name, the current folder), or empty when it is there.
std::string missing_folder(const std::string& path);
