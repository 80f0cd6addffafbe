/*
 * Encodes the chart picture as BMP through Qt's writer, as JPEG through TurboJPEG, or as PNG
 * through libpng's simplified API. Each first converts to a format without alpha, builds the
 * encoded bytes in memory, and then hands them to the device in a single write.
 */
#include "ImageWriters.h"

#include <QBuffer>
#include <QByteArray>
#include <QIODevice>
#include <QImage>
#include <QImageWriter>

#include <png.h>
#include <turbojpeg.h>

#include <memory>

namespace {

bool WriteAll(QIODevice &Device, const void *Data, qint64 Size)
{
    // A short write counts as a failure, as does an error (-1).
    return Device.write(static_cast<const char *>(Data), Size) == Size;
}

struct TJpegEncoderFree {
    void operator()(void *Handle) const { tjDestroy(Handle); }
};

struct TJpegBufferFree {
    void operator()(unsigned char *Buffer) const { tjFree(Buffer); }
};

} // namespace

bool WriteBmp(const QImage &Image, QIODevice &Device)
{
    if (Image.isNull())
        return false;
    QByteArray encoded;
    QBuffer buffer(&encoded);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "bmp");
    // An opaque picture: no alpha channel in the bitmap.
    if (!writer.write(Image.convertToFormat(QImage::Format_RGB32)))
        return false;
    return WriteAll(Device, encoded.constData(), encoded.size());
}

bool WriteJpeg(const QImage &Image, QIODevice &Device)
{
    if (Image.isNull())
        return false;
    const QImage rgb = Image.convertToFormat(QImage::Format_RGB888);
    // The deleters free the encoder handle and the buffer TurboJPEG allocates, on every return
    // path.
    const std::unique_ptr<void, TJpegEncoderFree> encoder(tjInitCompress());
    if (!encoder)
        return false;
    unsigned char *jpeg = nullptr;
    unsigned long size = 0;
    // A null buffer with size 0 lets TurboJPEG allocate the output. The pitch comes from
    // bytesPerLine because Qt pads rows to 4 bytes: 3 pixels of RGB888 are 9 bytes of data in a
    // 12-byte line.
    const int failed = tjCompress2(encoder.get(), rgb.constBits(), rgb.width(), int(rgb.bytesPerLine()), rgb.height(),
                                   TJPF_RGB, &jpeg, &size, TJSAMP_444, 100, TJFLAG_ACCURATEDCT);
    // Whatever the library allocated is freed, whether or not compression failed.
    const std::unique_ptr<unsigned char, TJpegBufferFree> owned(jpeg);
    return failed == 0 && WriteAll(Device, jpeg, qint64(size));
}

bool WritePng(const QImage &Image, QIODevice &Device, TPngEffort Effort)
{
    if (Image.isNull())
        return false;
    const QImage rgb = Image.convertToFormat(QImage::Format_RGB888);
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = png_uint_32(rgb.width());
    png.height = png_uint_32(rgb.height());
    png.format = PNG_FORMAT_RGB;
    if (Effort == TPngEffort::Fast)
        png.flags |= PNG_IMAGE_FLAG_FAST;
    // The row stride counts components, which are bytes at eight bits each.
    const auto stride = png_int_32(rgb.bytesPerLine());
    // Room for the largest encoding, so the picture is compressed once, not once to size it and
    // again to write it.
    png_alloc_size_t size = PNG_IMAGE_PNG_SIZE_MAX(png);
    // size enters as the capacity and comes back as the bytes actually written, which is all that
    // goes to the device.
    QByteArray encoded(qsizetype(size), Qt::Uninitialized);
    // No conversion to 8 bits (0) and no colour map: RGB888 is already 8 bits per component.
    if (!png_image_write_to_memory(&png, encoded.data(), &size, 0, rgb.constBits(), stride, nullptr)) {
        png_image_free(&png);
        return false;
    }
    return WriteAll(Device, encoded.constData(), qint64(size));
}
