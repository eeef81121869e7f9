// SPDX-FileCopyrightText: 2026 The cubestrip authors
// SPDX-License-Identifier: MIT

#include "tools/ImageFiles.h"

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <exception>

namespace imagefiles {

namespace {

void PutLe16(Bytes &out, uint32_t v)
{
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}

void PutLe32(Bytes &out, uint32_t v)
{
    PutLe16(out, v & 0xFFFF);
    PutLe16(out, v >> 16);
}

// PNG stores its numbers high byte first, where BMP and TGA start with the low one: 0x11223344
// gives 11 22 33 44.
void PutBe32(Bytes &out, uint32_t v)
{
    out.push_back(uint8_t(v >> 24));
    out.push_back(uint8_t(v >> 16));
    out.push_back(uint8_t(v >> 8));
    out.push_back(uint8_t(v));
}

void Append(Bytes &out, const Bytes &more) { out.insert(out.end(), more.begin(), more.end()); }

} // namespace

// ---- BMP

namespace {

constexpr int kBmpFileHeader = 14;
constexpr int kBmpCoreInfo = 40; // the fields every Windows information header starts with

// How many masks go inside the information header; the rest follow it.
size_t MasksInside(const BmpFile &f)
{
    if (f.headerSize <= kBmpCoreInfo)
        return 0;
    // A 52-byte header has room for (52 - 40) / 4 = 3 masks, so of four the last follows it.
    return std::min(f.masks.size(), size_t(f.headerSize - kBmpCoreInfo) / 4);
}

} // namespace

// Rows are padded to whole 4-byte units: 3 pixels of 24 bits are 72 bits, (72 + 31) / 32 = 3
// units, 12 bytes. The product is taken in 64 bits so that a huge width cannot overflow.
int64_t BmpFile::RowBytes() const { return (int64_t(width) * bitCount + 31) / 32 * 4; }

uint32_t BmpFile::DataOffset() const
{
    if (dataOffset)
        return *dataOffset;
    // Build writes all 40 bytes whatever headerSize says, so a smaller header still counts as 40.
    // With a 40-byte header, three masks and no palette or gap the data start at 14 + 40 + 12 =
    // 66.
    const int64_t header = kBmpFileHeader + std::max(headerSize, kBmpCoreInfo);
    const int64_t masksAfter = int64_t(masks.size() - MasksInside(*this)) * 4;
    return uint32_t(header + masksAfter + int64_t(palette.size()) + int64_t(gap.size()));
}

Bytes BmpFile::Build() const
{
    // Widened before the sign is turned, as the lowest int has no positive counterpart.
    const int64_t rowCount = height < 0 ? -int64_t(height) : int64_t(height);
    Bytes out = {uint8_t(signature[0]), uint8_t(signature[1])};
    // Past 4 GiB the size field wraps, as writers let it; readers never trust it.
    PutLe32(out, fileSize ? *fileSize : uint32_t(DataOffset() + RowBytes() * rowCount));
    PutLe32(out, reserved);
    PutLe32(out, DataOffset());

    PutLe32(out, uint32_t(headerSize));
    PutLe32(out, uint32_t(width));
    PutLe32(out, uint32_t(topDown ? -height : height));
    PutLe16(out, planes);
    PutLe16(out, bitCount);
    PutLe32(out, compression);
    PutLe32(out, imageSize);
    PutLe32(out, uint32_t(xPixelsPerMetre));
    PutLe32(out, uint32_t(yPixelsPerMetre));
    PutLe32(out, uint32_t(coloursUsed));
    PutLe32(out, coloursImportant);
    const size_t inside = MasksInside(*this);
    for (size_t i = 0; i < inside; ++i)
        PutLe32(out, masks[i]);
    // Pads the header to the size it declares. This never cuts off a mask, because MasksInside
    // counts only those that fit.
    if (headerSize > kBmpCoreInfo)
        out.resize(size_t(kBmpFileHeader + headerSize), headerFill);
    for (size_t i = inside; i < masks.size(); ++i)
        PutLe32(out, masks[i]);

    Append(out, palette);
    Append(out, gap);
    // Rows are stored bottom-up unless the file says top-down.
    for (size_t i = 0; i < rows.size(); ++i) {
        const Bytes &row = rows[topDown ? i : rows.size() - 1 - i];
        Append(out, row);
        if (int64_t(row.size()) < RowBytes())
            out.resize(out.size() + size_t(RowBytes() - int64_t(row.size())), rowPadding);
    }
    return out;
}

// ---- TGA

Bytes TgaFile::Build() const
{
    Bytes out = {idLength ? *idLength : uint8_t(id.size()), colourMapType, imageType};
    PutLe16(out, colourMapFirst);
    PutLe16(out, colourMapLength);
    out.push_back(colourMapEntryBits);
    PutLe16(out, xOrigin);
    PutLe16(out, yOrigin);
    PutLe16(out, width);
    PutLe16(out, height);
    out.push_back(pixelBits);
    // Alpha depth sits in the low four bits and interleave in the top two; origin is merged in as
    // it is. With 8 alpha bits and interleave 1 the result is 0x48 plus origin's bits.
    out.push_back(uint8_t((alphaBits & 0x0F) | uint8_t(origin) | (interleave & 3) << 6));
    Append(out, id);
    Append(out, colourMap);
    Append(out, data);
    return out;
}

Bytes TgaRunLength(const std::vector<Bytes> &pixels)
{
    // Each packet starts with a byte holding the count less one, with the high bit set for a run,
    // hence at most 128 pixels. A A A B C becomes 82 A, then 01 B C. Image rows are not known
    // here, so packets may cross them.
    Bytes out;
    size_t i = 0;
    while (i < pixels.size()) {
        size_t run = 1;
        while (i + run < pixels.size() && run < 128 && pixels[i + run] == pixels[i])
            ++run;
        if (run > 1) {
            out.push_back(uint8_t(0x80 | (run - 1)));
            Append(out, pixels[i]);
            i += run;
            continue;
        }
        // A raw packet ends where the next two pixels would start a run.
        size_t raw = 1;
        // The first pixel is known to differ from the next, so the check starts one further on. A
        // last pixel with no neighbour joins the packet. For A B B it stops after A, leaving the
        // run to the next turn.
        while (i + raw < pixels.size() && raw < 128 &&
               (i + raw + 1 >= pixels.size() || pixels[i + raw] != pixels[i + raw + 1]))
            ++raw;
        out.push_back(uint8_t(raw - 1));
        for (size_t j = 0; j < raw; ++j)
            Append(out, pixels[i + j]);
        i += raw;
    }
    return out;
}

// ---- PNG

const Bytes kPngSignature = {137, 80, 78, 71, 13, 10, 26, 10};

void AppendPngChunk(Bytes &png, const PngChunk &chunk)
{
    PutBe32(png, chunk.length ? *chunk.length : uint32_t(chunk.data.size()));
    // Marks where the type starts, since the length is not part of the CRC. An index is kept
    // because the inserts may move the buffer.
    const size_t body = png.size();
    png.insert(png.end(), chunk.type.begin(), chunk.type.end());
    Append(png, chunk.data);
    // The CRC covers the type and the data.
    const uint32_t crc = uint32_t(crc32(0, png.data() + body, uInt(png.size() - body)));
    // Zero leaves the CRC right; any other value spoils it in the chosen bits.
    PutBe32(png, crc ^ chunk.crcFlip);
}

Bytes PngFromChunks(const std::vector<PngChunk> &chunks)
{
    Bytes png = kPngSignature;
    for (const PngChunk &chunk : chunks)
        AppendPngChunk(png, chunk);
    return png;
}

Bytes Deflate(const Bytes &raw, int level)
{
    // compressBound gives the worst case, so the buffer is large enough; compress2 then lowers
    // size to what it wrote.
    uLongf size = compressBound(uLong(raw.size()));
    Bytes out(size);
    compress2(out.data(), &size, raw.data(), uLong(raw.size()), level);
    out.resize(size);
    return out;
}

int PngFile::Channels() const
{
    switch (colourType) {
    case 2: return 3;
    case 4: return 2;
    case 6: return 4;
    default: return 1;
    }
}

// Rounded up to whole bytes: 10 pixels of 1 bit make (10 + 7) / 8 = 2.
size_t PngFile::RowBytes() const { return (size_t(width) * size_t(Channels()) * bitDepth + 7) / 8; }

PngChunk PngFile::Header() const
{
    Bytes ihdr;
    PutBe32(ihdr, width);
    PutBe32(ihdr, height);
    ihdr.insert(ihdr.end(), {bitDepth, colourType, compressionMethod, filterMethod, interlaceMethod});
    return {"IHDR", ihdr};
}

namespace {

// The Adam7 passes: first column and row, then the steps between them.
constexpr int kAdam7[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                              {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};

// The stored rows as the filtered data the IDAT compresses.
Bytes Scanlines(const PngFile &f)
{
    Bytes out;
    if (f.interlaceMethod != 1) {
        for (const Bytes &row : f.rows) {
            out.push_back(0);
            Append(out, row);
        }
        return out;
    }
    const size_t bits = size_t(f.bitDepth) * size_t(f.Channels());
    const Bytes none;
    for (const auto &pass : kAdam7) {
        if (uint32_t(pass[0]) >= f.width)
            continue; // a pass without columns has no rows either
        for (uint32_t y = uint32_t(pass[1]); y < f.height; y += uint32_t(pass[3])) {
            const Bytes &row = y < f.rows.size() ? f.rows[y] : none;
            // Bits count from the high end of each byte: bit 10 is in byte 1, shifted down by 5.
            // Bits past the end of a short or missing row read as 0.
            auto bitAt = [&](size_t at) {
                return at / 8 < row.size() ? (row[at / 8] >> (7 - at % 8)) & 1 : 0;
            };
            Bytes packed;
            size_t outBits = 0;
            // Pixels are copied bit by bit, so that depths below 8 pack tightly: with 1 bit and
            // width 8 the fourth pass takes columns 2 and 6 into the top two bits of one byte.
            for (uint32_t x = uint32_t(pass[0]); x < f.width; x += uint32_t(pass[2]))
                for (size_t b = 0; b < bits; ++b, ++outBits) {
                    if (outBits % 8 == 0)
                        packed.push_back(0);
                    packed.back() |= uint8_t(bitAt(x * bits + b) << (7 - outBits % 8));
                }
            out.push_back(0);
            Append(out, packed);
        }
    }
    return out;
}

} // namespace

std::vector<PngChunk> PngFile::Chunks() const
{
    // The order matters: PNG wants PLTE before tRNS and both before IDAT. A set data replaces the
    // compressed rows, and the chunks in beforeData and afterData go in unchecked.
    std::vector<PngChunk> chunks = {Header()};
    if (!palette.empty())
        chunks.emplace_back("PLTE", palette);
    if (!transparency.empty())
        chunks.emplace_back("tRNS", transparency);
    chunks.insert(chunks.end(), beforeData.begin(), beforeData.end());
    chunks.emplace_back("IDAT", data ? *data : Deflate(Scanlines(*this), level.value_or(9)));
    chunks.insert(chunks.end(), afterData.begin(), afterData.end());
    chunks.emplace_back("IEND", Bytes{});
    return chunks;
}

Bytes PngFile::Build() const { return PngFromChunks(Chunks()); }

namespace {

// Where libpng's bytes go, and what went wrong on the way.
struct TPngSink {
    Bytes *bytes = nullptr;
    std::FILE *file = nullptr;
    bool failed = false;
};

void WriteToSink(png_structp png, png_bytep data, png_size_t length) noexcept
{
    auto *sink = static_cast<TPngSink *>(png_get_io_ptr(png));
    if (sink->file) {
        sink->failed = std::fwrite(data, 1, length, sink->file) != length;
    } else {
        // Growing the vector may throw, and an exception must not travel through libpng's C
        // frames.
        try {
            sink->bytes->insert(sink->bytes->end(), data, data + length);
        } catch (...) {
            sink->failed = true;
        }
    }
    // Raised outside the catch block: png_error jumps away and does not return, and a jump out of
    // the handler would leave the caught exception undestroyed.
    if (sink->failed)
        png_error(png, "write failed");
}

void FlushNothing(png_structp) noexcept {}

// Quiet: the caller learns of a failure from the result.
[[noreturn]] void JumpOnError(png_structp png, png_const_charp) noexcept { png_longjmp(png, 1); }
void IgnoreWarning(png_structp, png_const_charp) noexcept {}

// Everything the write needs, made before libpng starts.
struct TPngJob {
    const PngFile &image;
    const PngRowAt &rowAt;
    TPngSink &sink;
    std::vector<png_color> palette{};
    Bytes alphas{};
    png_color_16 key{};
    bool keyed = false;
    Bytes row{};
    // An exception met while filling a row, kept until EncodePng can throw it again outside
    // libpng.
    std::exception_ptr raised{};
};

// Fills row y for libpng; an exception is parked, never let out towards
// libpng's frames.
bool FillRow(TPngJob *job, uint32_t y) noexcept
{
    // Wiped first so that a short or missing row does not show bytes of the one before.
    std::fill(job->row.begin(), job->row.end(), 0);
    try {
        if (job->rowAt) {
            job->rowAt(y, job->row.data());
        } else if (y < job->image.rows.size()) {
            const Bytes &row = job->image.rows[y];
            std::copy_n(row.begin(), std::min(job->row.size(), row.size()), job->row.begin());
        }
    } catch (...) {
        job->raised = std::current_exception();
        return false;
    }
    return true;
}

// libpng's error path jumps back into this frame, so it holds plain data only.
bool WritePngFrame(png_structp png, png_infop info, TPngJob *job)
{
    // Set before the first libpng call in this frame that can fail; an error, including one from
    // WriteToSink, comes back here with a nonzero value.
    if (setjmp(png_jmpbuf(png)))
        return false;
    const PngFile &f = job->image;
    png_set_write_fn(png, &job->sink, WriteToSink, FlushNothing);
    if (f.level)
        png_set_compression_level(png, *f.level);
    png_set_IHDR(png, info, f.width, f.height, f.bitDepth, f.colourType, f.interlaceMethod,
                 f.compressionMethod, f.filterMethod);
    if (!job->palette.empty())
        png_set_PLTE(png, info, job->palette.data(), int(job->palette.size()));
    if (!job->alphas.empty() || job->keyed)
        png_set_tRNS(png, info, job->alphas.data(), int(job->alphas.size()),
                     job->keyed ? &job->key : nullptr);
    png_write_info(png, info);
    // Gives 7 for Adam7 and 1 otherwise. libpng picks each pass's pixels out of full rows, so the
    // whole image is fed once per pass and rowAt must give the same row each time.
    const int passes = png_set_interlace_handling(png);
    for (int pass = 0; pass < passes; ++pass)
        for (uint32_t y = 0; y < f.height; ++y) {
            if (!FillRow(job, y))
                return false;
            png_write_row(png, job->row.data());
        }
    png_write_end(png, info);
    return true;
}

uint16_t Be16(const Bytes &b, size_t at) { return uint16_t(b[at] << 8 | b[at + 1]); }

// Owns libpng's write structs.
class TPngWriteStructs {
  public:
    TPngWriteStructs()
    {
        png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, JumpOnError, IgnoreWarning);
        // If either creation fails info stays null, so testing info alone covers both structs.
        if (png)
            info = png_create_info_struct(png);
    }
    ~TPngWriteStructs() { png_destroy_write_struct(&png, &info); }
    TPngWriteStructs(const TPngWriteStructs &) = delete;
    TPngWriteStructs &operator=(const TPngWriteStructs &) = delete;

    png_structp png = nullptr;
    png_infop info = nullptr;
};

bool EncodePng(const PngFile &f, TPngSink &sink, const PngRowAt &rowAt)
{
    // libpng writes its own chunk sequence: nothing of it can be asked for here.
    if (!f.beforeData.empty() || !f.afterData.empty() || f.data)
        return false;
    TPngJob job{f, rowAt, sink};
    for (size_t i = 0; i + 2 < f.palette.size(); i += 3)
        job.palette.push_back({f.palette[i], f.palette[i + 1], f.palette[i + 2]});
    if (!f.transparency.empty()) {
        // A palette's alphas, or the one grey or RGB colour that is transparent.
        if (f.colourType == PNG_COLOR_TYPE_PALETTE) {
            job.alphas = f.transparency;
        } else if (f.colourType == PNG_COLOR_TYPE_GRAY && f.transparency.size() == 2) {
            job.key.gray = Be16(f.transparency, 0);
            job.keyed = true;
        } else if (f.colourType == PNG_COLOR_TYPE_RGB && f.transparency.size() == 6) {
            job.key.red = Be16(f.transparency, 0);
            job.key.green = Be16(f.transparency, 2);
            job.key.blue = Be16(f.transparency, 4);
            job.keyed = true;
        } else {
            return false;
        }
    }
    // At least one byte, so that even a width of 0 gives libpng a valid pointer.
    job.row.resize(std::max<size_t>(f.RowBytes(), 1));
    TPngWriteStructs structs;
    const bool written = structs.info && WritePngFrame(structs.png, structs.info, &job);
    // Thrown only now, with no libpng call on the stack; structs is still freed as the exception
    // leaves.
    if (job.raised)
        std::rethrow_exception(job.raised);
    return written && !sink.failed;
}

} // namespace

Bytes PngFile::Encode(const PngRowAt &rowAt) const
{
    Bytes png;
    TPngSink sink;
    sink.bytes = &png;
    // After a failure the bytes already written are dropped, so an empty result means failure.
    return EncodePng(*this, sink, rowAt) ? png : Bytes();
}

bool PngFile::Encode(std::FILE *file, const PngRowAt &rowAt) const
{
    TPngSink sink;
    sink.file = file;
    // The file stays open, and after a failure it may hold part of an image.
    return EncodePng(*this, sink, rowAt);
}

Bytes BlackOneBitPng(uint32_t width, uint32_t height)
{
    // One row serves for the whole image, so a huge picture is compressed without being held in
    // memory. A width of 10 gives 1 + 2 = 3 bytes.
    const Bytes row(1 + (size_t(width) + 7) / 8, 0); // filter byte and bits
    z_stream z{};
    deflateInit(&z, 9);
    Bytes idat;
    Bytes buffer(1 << 16);
    // The extra round, y == height, brings no input and only finishes the stream.
    for (uint32_t y = 0; y <= height; ++y) {
        const bool last = y == height;
        z.next_in = const_cast<Bytef *>(row.data());
        z.avail_in = last ? 0 : uInt(row.size());
        // Runs until the input is taken; on the last round a full buffer means that more output
        // may be waiting.
        do {
            z.next_out = buffer.data();
            z.avail_out = uInt(buffer.size());
            deflate(&z, last ? Z_FINISH : Z_NO_FLUSH);
            idat.insert(idat.end(), buffer.data(), z.next_out);
        } while (z.avail_in > 0 || (last && z.avail_out == 0));
    }
    deflateEnd(&z);
    PngFile f;
    f.width = width;
    f.height = height;
    f.bitDepth = 1;
    // Set data makes Chunks use this stream as the IDAT and pass over the empty rows.
    f.data = idat;
    return f.Build();
}

// ---- Crosses of a colour function

BmpFile RgbBmp(int width, int height, const ColourAt &colour)
{
    BmpFile f;
    f.width = width;
    f.height = height;
    for (int y = 0; y < height; ++y) {
        Bytes row;
        for (int x = 0; x < width; ++x) {
            uint8_t rgb[3];
            colour(x, y, rgb);
            // BMP stores blue first. Rows are kept top first; Build turns them round.
            row.insert(row.end(), {rgb[2], rgb[1], rgb[0]});
        }
        f.rows.push_back(std::move(row));
    }
    return f;
}

TgaFile RgbaTga(int width, int height, const ColourAt &colour, uint8_t alpha)
{
    TgaFile f;
    f.width = uint16_t(width);
    f.height = uint16_t(height);
    f.pixelBits = 32;
    f.alphaBits = 8;
    for (int y = height - 1; y >= 0; --y) // bottom row first
        for (int x = 0; x < width; ++x) {
            uint8_t rgb[3];
            colour(x, y, rgb);
            // TGA's order is blue, green, red, alpha. Unlike in RgbBmp the pixels go straight into
            // data, which Build copies as it is, so the flip has to happen in this loop.
            f.data.insert(f.data.end(), {rgb[2], rgb[1], rgb[0], alpha});
        }
    return f;
}

PngFile RgbPng(int width, int height, const ColourAt &colour)
{
    PngFile f;
    f.width = uint32_t(width);
    f.height = uint32_t(height);
    f.colourType = 2;
    for (int y = 0; y < height; ++y) {
        Bytes row;
        for (int x = 0; x < width; ++x) {
            uint8_t rgb[3];
            colour(x, y, rgb);
            row.insert(row.end(), rgb, rgb + 3);
        }
        f.rows.push_back(std::move(row));
    }
    return f;
}

} // namespace imagefiles
