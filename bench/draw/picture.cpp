#include "bench/draw/picture.h"

#include <wincodec.h>
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "bench/core/module.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// `over` on `under` with weight hits / 16, each channel rounded half up.
uint32_t blend(uint32_t under, uint32_t over, int hits) {
  auto ch = [&](int shift) {
    const int a = (under >> shift) & 255, b = (over >> shift) & 255;
    return uint32_t((16 * a + (b - a) * hits + 8) >> 4) << shift;
  };
  return ch(16) | ch(8) | ch(0);
}

uint32_t colorref_to_rgb(uint32_t c) {  // 0x00BBGGRR to 0x00RRGGBB
  return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}

// A bitmap with black as transparent, its origin pixel put on (x, y).
void draw_bitmap(Image& frame, const Image& bm, int x, int y) {
  for (int j = 0; j < bm.height; ++j)
    for (int i = 0; i < bm.width; ++i) {
      const int fx = x + i, fy = y + j;
      const uint32_t c = bm.at(i, j);
      if (c && fx >= 0 && fy >= 0 && fx < frame.width && fy < frame.height) frame.at(fx, fy) = c;
    }
}

// The needle turned by `degrees` about its origin, which sits on the centre
// of the position pixel; 4 x 4 samples a pixel for smooth edges. Only the
// pixels under the turned bitmap are visited, and there the bitmap position
// of each sample is stepped along its row in whole numbers with 40 bits of
// fraction, as the bench runs where floating point is slow (under emulation).
void draw_needle(Image& frame, const Image& bm, const ElementHeader& h, double degrees) {
  const double c = std::cos(degrees * kPi / 180), s = std::sin(degrees * kPi / 180);
  if (!std::isfinite(c) || !std::isfinite(s)) return;
  const double cx = h.position_x + 0.5, cy = h.position_y + 0.5;
  const double ou = h.origin_x + 0.5, ov = h.origin_y + 0.5;
  // The frame's pixels around the turned bitmap's corners, a pixel to spare.
  double left = HUGE_VAL, right = -HUGE_VAL, top = HUGE_VAL, bottom = -HUGE_VAL;
  for (int corner = 0; corner < 4; ++corner) {
    const double u = (corner & 1 ? bm.width : 0) - ou, v = (corner & 2 ? bm.height : 0) - ov;
    const double x = cx + u * c - v * s, y = cy + u * s + v * c;
    left = std::min(left, x), right = std::max(right, x);
    top = std::min(top, y), bottom = std::max(bottom, y);
  }
  const double x0 = std::max(0.0, std::floor(left) - 1);
  const double x1 = std::min(double(frame.width), std::floor(right) + 2);
  const double y0 = std::max(0.0, std::floor(top) - 1);
  const double y1 = std::min(double(frame.height), std::floor(bottom) + 2);
  if (!(x0 < x1 && y0 < y1)) return;
  // Bitmaps are at most 4096 pixels a side, so a sample in the box lies
  // within some 2^14 pixels of the bitmap: 64 bits hold it with room.
  constexpr int kFraction = 40;
  constexpr double kOne = double(int64_t{1} << kFraction);
  auto fixed = [&](double t) { return int64_t(std::llround(t * kOne)); };
  const int64_t du = fixed(c / 4), dv = fixed(-s / 4);  // a quarter pixel to the right
  const uint64_t width = uint64_t(bm.width) << kFraction, height = uint64_t(bm.height) << kFraction;
  for (int y = int(y0); y < int(y1); ++y) {
    int64_t row_u[4], row_v[4];  // each sample row's next sample
    for (int sy = 0; sy < 4; ++sy) {
      const double dx = x0 + 0.125 - cx, dy = y + (sy + 0.5) / 4 - cy;
      row_u[sy] = fixed(dx * c + dy * s + ou), row_v[sy] = fixed(-dx * s + dy * c + ov);
    }
    for (int x = int(x0); x < int(x1); ++x) {
      uint32_t r = 0, g = 0, b = 0;
      int hits = 0;
      for (int sy = 0; sy < 4; ++sy) {
        int64_t u = row_u[sy], v = row_v[sy];
        for (int sx = 0; sx < 4; ++sx, u += du, v += dv) {
          if (uint64_t(u) >= width || uint64_t(v) >= height) continue;
          const uint32_t p = bm.at(int(u >> kFraction), int(v >> kFraction));
          if (!p) continue;
          r += p >> 16, g += (p >> 8) & 255, b += p & 255, ++hits;
        }
        row_u[sy] = u, row_v[sy] = v;
      }
      if (!hits) continue;
      const uint32_t mean = ((r / hits) << 16) | ((g / hits) << 8) | (b / hits);
      frame.at(x, y) = blend(frame.at(x, y), mean, hits);
    }
  }
}

// Text through GDI onto a part of the frame, as the host draws strings.
void draw_text(Image& frame, RECT box, const std::string& text, const char* face, int height,
               int weight, uint32_t charset, uint32_t colorref, uint32_t flags) {
  const int w = box.right - box.left, h = box.bottom - box.top;
  if (w <= 0 || h <= 0) return;
  BITMAPINFO info = {};
  info.bmiHeader = {sizeof(BITMAPINFOHEADER), w, -h, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  HDC dc = CreateCompatibleDC(nullptr);
  if (!dc) return;
  HBITMAP dib = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!dib) {
    DeleteDC(dc);
    return;
  }
  auto* px = static_cast<uint32_t*>(bits);
  auto inside = [&](int x, int y) { return x >= 0 && y >= 0 && x < frame.width && y < frame.height; };
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      px[y * w + x] = inside(box.left + x, box.top + y) ? frame.at(box.left + x, box.top + y) : 0;
  HGDIOBJ old_bitmap = SelectObject(dc, dib);
  HFONT font = CreateFontA(-height, 0, 0, 0, weight, 0, 0, 0, charset, OUT_DEFAULT_PRECIS,
                           CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, FIXED_PITCH, face);
  HGDIOBJ old_font = SelectObject(dc, font);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, colorref);
  RECT r = {0, 0, w, h};
  DrawTextA(dc, text.c_str(), -1, &r, flags);
  GdiFlush();
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (inside(box.left + x, box.top + y)) frame.at(box.left + x, box.top + y) = px[y * w + x] & 0xFFFFFF;
  SelectObject(dc, old_font);
  SelectObject(dc, old_bitmap);
  DeleteObject(font);
  DeleteObject(dib);
  DeleteDC(dc);
}

// How wide a line of text is in pixels, in that font.
int text_width(const std::string& text, const char* face, int height, int weight) {
  HDC dc = CreateCompatibleDC(nullptr);
  if (!dc) return 0;
  HFONT font = CreateFontA(-height, 0, 0, 0, weight, 0, 0, 0, 1, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                           ANTIALIASED_QUALITY, FIXED_PITCH, face);
  HGDIOBJ old = SelectObject(dc, font);
  SIZE size = {};
  GetTextExtentPoint32A(dc, text.c_str(), int(text.size()), &size);
  SelectObject(dc, old);
  DeleteObject(font);
  DeleteDC(dc);
  return int(size.cx);
}

// The word on an outlined rectangle: small bold type, in rows this high.
constexpr const char* kLabelFace = "Tahoma";
constexpr int kLabelHeight = 11, kLabelWeight = 700, kLabelRows = 14;

}  // namespace

double needle_degrees(const NeedleElement& n, double value) {
  const NeedleMapPoint* rows = n.point_table;
  const int count = n.point_count;
  auto degrees_of = [&](const NeedleMapPoint& p) {
    return std::atan2(double(p.y - n.header.position_y), double(p.x - n.header.position_x)) * 180 / kPi;
  };
  if (count <= 0) return 0;
  if (!(value > rows[0].value)) return degrees_of(rows[0]);  // below, or not a number
  for (int i = 0; i + 1 < count; ++i)
    if (value <= rows[i + 1].value) {
      const double a = degrees_of(rows[i]), b = degrees_of(rows[i + 1]);
      const double span = std::remainder(b - a, 360.0);  // the short way round
      const double t = (value - rows[i].value) / (rows[i + 1].value - rows[i].value);
      return a + span * t;
    }
  return degrees_of(rows[count - 1]);
}

Image compose(Gauge& b) {
  Image frame;
  auto reading = [&](ElementHeader* e, int axis) {
    for (const Reading& r : b.readings)
      if (r.element == e && r.axis == axis) return &r;
    return static_cast<const Reading*>(nullptr);
  };
  for (ElementHeader* e : b.elements()) {
    Image bm;
    std::string bitmap_error = e->resource_id >= 0 ? load_bitmap(b.module.handle, e->resource_id, bm) : "";
    if (!bitmap_error.empty()) b.host.fault(b.element_label(e) + ": " + bitmap_error);
    const bool has_bitmap = e->resource_id >= 0 && bitmap_error.empty();
    // A hidden element is not shown; the first bitmap still sizes the frame.
    const bool hidden = e->image_flags & Hidden;
    if (e->element_type == StaticImage && has_bitmap) {
      if (frame.pixels.empty()) frame = Image(bm.width, bm.height);
      if (!hidden) draw_bitmap(frame, bm, e->position_x - e->origin_x, e->position_y - e->origin_y);
    }
    if (frame.pixels.empty() || hidden) continue;
    if (e->element_type == Needle && has_bitmap) {
      const Reading* r = reading(e, -1);
      auto& needle = *reinterpret_cast<NeedleElement*>(e);
      if (needle.point_count < 1 || needle.point_count > 1024 ||
          !b.module.module_record(needle.point_table, sizeof(NeedleMapPoint) * size_t(needle.point_count)))
        continue;  // reported when the records were checked
      draw_needle(frame, bm, *e, needle_degrees(needle, r ? r->call.st0_double() : 0.0));
    } else if (e->element_type == Slider && has_bitmap) {
      auto& slider = *reinterpret_cast<SliderElement*>(e);
      const Reading *rx = reading(e, 0), *ry = reading(e, 1);
      const double dx = (rx ? rx->call.st0_double() : 0) * slider.axis_x.scale;
      const double dy = (ry ? ry->call.st0_double() : 0) * slider.axis_y.scale;
      if (std::isfinite(dx) && std::isfinite(dy) && std::fabs(dx) < 1e6 && std::fabs(dy) < 1e6)
        draw_bitmap(frame, bm, e->position_x + int(std::lround(dx)) - e->origin_x,
                    e->position_y + int(std::lround(dy)) - e->origin_y);
    } else if (e->element_type == String) {
      auto& s = *reinterpret_cast<StringElement*>(e);
      const Reading* r = reading(e, -1);
      // Clipped to the frame in 64 bits: the record may hold any numbers.
      auto clip = [](int64_t v, int limit) { return int(v < 0 ? 0 : v > limit ? limit : v); };
      const RECT box = {clip(e->position_x, frame.width), clip(e->position_y, frame.height),
                        clip(int64_t(e->position_x) + s.box_width, frame.width),
                        clip(int64_t(e->position_y) + s.box_height, frame.height)};
      for (int y = box.top; y < box.bottom; ++y)
        for (int x = box.left; x < box.right; ++x)
          if (x >= 0 && y >= 0 && x < frame.width && y < frame.height)
            frame.at(x, y) = colorref_to_rgb(s.fill_color);
      char face[33] = {};
      std::memcpy(face, s.font_face, 32);
      // The record names no size: the host fits the text to two thirds of the box.
      draw_text(frame, box, r ? r->text : "", face, s.box_height * 2 / 3, s.font_weight,
                s.font_charset, s.text_color, s.draw_flags);
    }
  }
  return frame;
}

namespace {

Image scaled(const Image& image, int factor) {  // nearest neighbour
  if (factor <= 1) return image;
  Image out(image.width * factor, image.height * factor);
  for (int y = 0; y < out.height; ++y)
    for (int x = 0; x < out.width; ++x) out.at(x, y) = image.at(x / factor, y / factor);
  return out;
}

// The pixels of one row as 24-bit blue, green, red, each pixel `factor`
// times, padded to 4 bytes.
void bgr_row(const Image& image, int y, int factor, std::vector<uint8_t>& row) {
  std::fill(row.begin(), row.end(), 0);
  uint8_t* out = row.data();
  for (int x = 0; x < image.width; ++x)
    for (int k = 0; k < factor; ++k, out += 3) std::memcpy(out, &image.pixels[size_t(y) * image.width + x], 3);
}

template <class T>
struct Com {  // releases a COM interface at the end of its scope
  T* p = nullptr;
  ~Com() {
    if (p) p->Release();
  }
  T** operator&() { return &p; }
  T* operator->() { return p; }
};

}  // namespace

std::string read_picture(const std::string& path, Image& out) {
  static const HRESULT com = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  (void)com;
  std::wstring wide(path.size() + 1, L'\0');
  MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, wide.data(), int(wide.size()));
  Com<IWICImagingFactory> factory;
  Com<IWICBitmapDecoder> decoder;
  Com<IWICBitmapFrameDecode> frame;
  Com<IWICFormatConverter> converter;
  UINT width = 0, height = 0;
  if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                              reinterpret_cast<void**>(&factory))) ||
      FAILED(factory->CreateDecoderFromFilename(wide.c_str(), nullptr, GENERIC_READ, WICDecodeMetadataCacheOnDemand,
                                                &decoder)) ||
      FAILED(decoder->GetFrame(0, &frame)) || FAILED(factory->CreateFormatConverter(&converter)) ||
      FAILED(converter->Initialize(frame.p, GUID_WICPixelFormat32bppBGR, WICBitmapDitherTypeNone, nullptr, 0,
                                   WICBitmapPaletteTypeCustom)) ||
      FAILED(converter->GetSize(&width, &height)) || !width || !height || width > 65536 || height > 65536)
    return "cannot read " + path;
  out = Image(int(width), int(height));
  // B, G, R and a byte unused: 0x00RRGGBB once the unused byte is cleared.
  if (FAILED(converter->CopyPixels(nullptr, width * 4, width * height * 4, reinterpret_cast<BYTE*>(out.pixels.data()))))
    return "cannot read " + path;
  for (uint32_t& p : out.pixels) p &= 0xFFFFFF;
  return "";
}

struct PictureFile::Writer {
  int width, height, rows_written = 0;
  UINT stride;
  bool ok = false;
  std::string why;
  FILE* bmp = nullptr;  // a BMP file, written by hand
  Com<IWICImagingFactory> factory;  // or a PNG through the Imaging Component
  Com<IWICStream> stream;
  Com<IWICBitmapEncoder> encoder;
  Com<IWICBitmapFrameEncode> frame;
  Com<IPropertyBag2> options;

  Writer(const std::string& path, int w, int h) : width(w), height(h), stride((UINT(w) * 3 + 3) & ~3u) {
    if (w <= 0 || h <= 0) return;
    const bool is_bmp = path.size() > 4 && path.compare(path.size() - 4, 4, ".bmp") == 0;
    ok = is_bmp ? open_bmp(path) : open_png(path);
  }
  ~Writer() {
    if (bmp) std::fclose(bmp);
  }

  bool open_bmp(const std::string& path) {
    BITMAPFILEHEADER file = {};
    BITMAPINFOHEADER info = {sizeof info, width, height, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    file.bfType = 0x4D42;
    file.bfOffBits = sizeof file + sizeof info;
    const uint64_t size = file.bfOffBits + uint64_t(stride) * height;
    if (size > 0x7FFFFFFF) return false;  // past what the header and a file offset hold
    file.bfSize = DWORD(size);
    bmp = std::fopen(path.c_str(), "wb");
    if (!bmp) why = std::strerror(errno);
    return bmp && std::fwrite(&file, sizeof file, 1, bmp) == 1 && std::fwrite(&info, sizeof info, 1, bmp) == 1;
  }

  bool open_png(const std::string& path) {
    // COM once for the process: a thread that already has it keeps its own.
    static const HRESULT com = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    (void)com;
    std::wstring wide(path.size() + 1, L'\0');
    MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, wide.data(), int(wide.size()));
    // Windows has the Imaging Component since XP; under Wine it is
    // registered as the prefix is made, and a prefix whose making was cut
    // short lacks it.
    const HRESULT created = CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                             IID_IWICImagingFactory, reinterpret_cast<void**>(&factory));
    if (FAILED(created)) {
      char line[400];
      if (created == REGDB_E_CLASSNOTREG)
        std::snprintf(line, sizeof line,
                      "the Windows Imaging Component, which writes PNG files, is not registered here (error "
                      "0x%08lX); under Wine the prefix's making was cut short: delete the prefix and it is made "
                      "afresh on the next run (a .bmp picture needs no such part)",
                      static_cast<unsigned long>(created));
      else
        std::snprintf(line, sizeof line,
                      "the Windows Imaging Component, which writes PNG files, could not be started here (error "
                      "0x%08lX; a .bmp picture needs no such part)",
                      static_cast<unsigned long>(created));
      why = line;
      return false;
    }
    if (FAILED(factory->CreateStream(&stream)) ||
        FAILED(stream->InitializeFromFilename(wide.c_str(), GENERIC_WRITE)))
      return why = "the file cannot be made", false;
    WICPixelFormatGUID format = GUID_WICPixelFormat24bppBGR;
    const bool ready = SUCCEEDED(factory->CreateEncoder(GUID_ContainerFormatPng, nullptr, &encoder)) &&
                       SUCCEEDED(encoder->Initialize(stream.p, WICBitmapEncoderNoCache)) &&
                       SUCCEEDED(encoder->CreateNewFrame(&frame, &options)) && SUCCEEDED(frame->Initialize(options.p)) &&
                       SUCCEEDED(frame->SetSize(width, height)) && SUCCEEDED(frame->SetPixelFormat(&format)) &&
                       format == GUID_WICPixelFormat24bppBGR;
    if (!ready) why = "the Windows Imaging Component has no PNG encoder for 24-bit pictures here";
    return ready;
  }

  // `count` copies of one row, the next down.
  bool write_row(const std::vector<uint8_t>& row, int count) {
    if (!ok || rows_written + count > height) return ok = false;
    if (bmp) {  // stored bottom row first
      for (int k = 0; k < count && ok; ++k, ++rows_written)
        ok = std::fseek(bmp, long(sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER) +
                                  uint64_t(stride) * (height - 1 - rows_written)), SEEK_SET) == 0 &&
             std::fwrite(row.data(), 1, stride, bmp) == stride;
      return ok;
    }
    for (int k = 0; k < count && ok; ++k, ++rows_written)  // WritePixels takes non-const
      ok = SUCCEEDED(frame->WritePixels(1, stride, stride, const_cast<uint8_t*>(row.data())));
    return ok;
  }

  bool close() {
    if (!ok || rows_written != height) return false;
    if (bmp) {
      const bool closed = std::fclose(bmp) == 0;
      bmp = nullptr;
      return closed;
    }
    return SUCCEEDED(frame->Commit()) && SUCCEEDED(encoder->Commit());
  }
};

PictureFile::PictureFile(const std::string& path, int width, int height)
    : writer_(new Writer(path, width, height)) {}

PictureFile::~PictureFile() = default;

bool PictureFile::write(const Image& band, int factor) {
  std::vector<uint8_t> row(writer_->stride);
  if (band.width * factor != writer_->width) return false;
  for (int y = 0; y < band.height; ++y) {
    bgr_row(band, y, factor, row);
    if (!writer_->write_row(row, factor)) return false;
  }
  return true;
}

bool PictureFile::close() { return writer_->close(); }

const std::string& PictureFile::why() const { return writer_->why; }

bool write_image(const Image& image, const std::string& path, int factor, std::string* why) {
  PictureFile file(path, image.width * factor, image.height * factor);
  const bool written = file.write(image, factor) && file.close();
  if (!written && why) *why = file.why();
  return written;
}

std::string cannot_write(const std::string& path, const std::string& why) {
  return "cannot write " + path + (why.empty() ? "" : ": " + why);
}

Image thumbnail(const Image& frame, int scale) {
  const int side = std::max(frame.width, frame.height);
  if (side * scale <= kThumbnailSide || side == 0) return scaled(frame, scale);
  if (side <= kThumbnailSide) return scaled(frame, kThumbnailSide / side);
  // Each pixel the mean of a square of the frame's, cut at its edges.
  const int k = (side + kThumbnailSide - 1) / kThumbnailSide;
  Image out((frame.width + k - 1) / k, (frame.height + k - 1) / k);
  for (int y = 0; y < out.height; ++y)
    for (int x = 0; x < out.width; ++x) {
      uint32_t r = 0, g = 0, b = 0, n = 0;
      for (int j = y * k; j < std::min(frame.height, (y + 1) * k); ++j)
        for (int i = x * k; i < std::min(frame.width, (x + 1) * k); ++i, ++n) {
          const uint32_t p = frame.at(i, j);
          r += p >> 16, g += (p >> 8) & 255, b += p & 255;
        }
      out.at(x, y) = ((r / n) << 16) | ((g / n) << 8) | (b / n);
    }
  return out;
}

namespace {
constexpr int kLabel = 16, kGap = 8;  // a label's height under its frame; the space around frames
constexpr uint32_t kSheetBackground = 0x202020;
}  // namespace

ContactSheet::ContactSheet(const std::string& path, int frames, int columns)
    : path_(path), frames_(frames), columns_(columns) {}

ContactSheet::~ContactSheet() {
  if (file_ && !closed_) {
    file_.reset();
    DeleteFileA(path_.c_str());  // half a sheet is no sheet
  }
}

bool ContactSheet::add(const Image& frame, int scale, const std::string& label) {
  const Image thumb = thumbnail(frame, scale);
  if (!file_) {  // the first frame sets the size of every place on the sheet
    width_ = thumb.width, height_ = thumb.height;
    const int rows = (frames_ + columns_ - 1) / columns_, cols = std::min(columns_, frames_);
    file_.reset(new PictureFile(path_, cols * (width_ + kGap) + kGap, rows * (height_ + kLabel + kGap) + kGap));
  }
  if (added_ >= frames_) return false;
  if (added_ % columns_ == 0) band_ = Image(std::min(columns_, frames_) * (width_ + kGap) + kGap,
                                            height_ + kLabel + kGap, kSheetBackground);
  const int x = kGap + (added_ % columns_) * (width_ + kGap), y = kGap;
  for (int j = 0; j < height_ && j < thumb.height; ++j)
    for (int k = 0; k < width_ && k < thumb.width; ++k) band_.at(x + k, y + j) = thumb.at(k, j);
  const RECT box = {x - kGap / 2, y + height_ + 1, x + width_ + kGap / 2, y + height_ + kLabel};
  draw_text(band_, box, label, "Tahoma", 11, 400, 1, 0x00E0E0E0,
            DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
  ++added_;
  // A full row of frames, or the last, goes to the file.
  return (added_ % columns_ && added_ < frames_) || file_->write(band_);
}

std::string ContactSheet::why() const { return file_ ? file_->why() : std::string(); }

bool ContactSheet::close() {
  if (!file_ || added_ != frames_) return false;
  closed_ = file_->write(Image(band_.width, kGap, kSheetBackground)) && file_->close();
  return closed_;
}

std::string missing_folder(const std::string& path) {
  std::string p = path;
  while (p.size() > 1 && (p.back() == '/' || p.back() == '\\')) p.pop_back();  // a folder's own name
  const size_t slash = p.find_last_of("/\\");
  if (slash == std::string::npos) return "";  // the current folder
  const std::string folder = p.substr(0, slash + 1);
  const DWORD found = GetFileAttributesA(folder.c_str());
  return found != INVALID_FILE_ATTRIBUTES && (found & FILE_ATTRIBUTE_DIRECTORY) ? "" : folder;
}

int label_width(const std::string& word) { return text_width(word, kLabelFace, kLabelHeight, kLabelWeight) + 4; }

void outline(Image& image, int left, int top, int right, int bottom, uint32_t rgb, const std::string& word) {
  for (int y = std::max(top, 0); y < std::min(bottom, image.height); ++y)
    for (int x = std::max(left, 0); x < std::min(right, image.width); ++x)
      if (x < left + 2 || x >= right - 2 || y < top + 2 || y >= bottom - 2) image.at(x, y) = rgb;
  // Inside, at the top, where the word fits; else on a black strip just
  // above the rectangle, or below it where the picture has no room above,
  // so that a small rectangle's word is whole. Cut inside only when there
  // is room neither way.
  const int wide = label_width(word);
  RECT box = {std::max(left + 2, 0), std::max(top + 2, 0), std::min(right - 2, image.width),
              std::min({top + 2 + kLabelRows, bottom - 2, image.height})};
  if (wide > right - left - 4 || kLabelRows > bottom - top - 4) {
    const int x = std::max(0, std::min(left, image.width - wide));
    const int y = top >= kLabelRows ? top - kLabelRows : bottom + kLabelRows <= image.height ? bottom : -1;
    if (y >= 0) {
      box = {x, y, std::min(x + wide, image.width), y + kLabelRows};
      for (int row = box.top; row < box.bottom; ++row)
        for (int column = box.left; column < box.right; ++column) image.at(column, row) = 0;
    }
  }
  // Swapping red and blue turns 0x00RRGGBB into a COLORREF too.
  draw_text(image, box, word, kLabelFace, kLabelHeight, kLabelWeight, 1, colorref_to_rgb(rgb),
            DT_CENTER | DT_TOP | DT_SINGLELINE);
}
