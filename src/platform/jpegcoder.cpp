/*
 * Encodes images to JPEG and reads JPEG headers held in memory, using libjpeg. Both paths install
 * an ErrorManager whose error_exit formats the library's message and longjmps back to the setjmp
 * in compress or readHeader. That code destroys the libjpeg object and returns false, and the
 * public functions turn the stored message into the error text. Encoding converts the image to
 * 24-bit RGB, feeds it row by row using the stride, and copies libjpeg's malloc'd output into a
 * QByteArray.
 */
#include "platform/jpegcoder.h"

#include <QImage>

#include <csetjmp>
#include <cstdio> // jpeglib.h needs FILE
#include <cstdlib>
#include <jpeglib.h>

namespace
{
// libjpeg reports errors by calling error_exit, which would end the process: jump back
// to the caller instead. The frames jumped over hold no C++ objects with destructors.
struct ErrorManager {
    // Must stay the first member: errorExit casts the pub pointer that libjpeg holds back to the
    // whole ErrorManager.
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    // Empty until an error is formatted; LibJpegReadSize picks a generic text when it is still
    // empty.
    char message[JMSG_LENGTH_MAX];
};

void errorExit(j_common_ptr cinfo)
{
    auto *err = reinterpret_cast<ErrorManager *>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, err->message);
    std::longjmp(err->jump, 1);
}

// Warnings that libjpeg would print are dropped.
void silentMessage(j_common_ptr) {}

ErrorManager *initErrors(ErrorManager *err)
{
    jpeg_std_error(&err->pub);
    err->pub.error_exit = errorExit;
    err->pub.output_message = silentMessage;
    err->message[0] = '\0';
    return err;
}

// The output buffer lives outside the frame that calls setjmp, so it survives the jump.
struct Output {
    unsigned char *bytes = nullptr; // malloc'd by libjpeg
    unsigned long size = 0;
};

// False with `err->message` set on failure; `out` is then freed.
bool compress(const uchar *pixels, int width, int height, qsizetype stride, int quality, Output *out,
              ErrorManager *err)
{
    jpeg_compress_struct cinfo;
    cinfo.err = &initErrors(err)->pub;
    if (setjmp(err->jump)) {
        jpeg_destroy_compress(&cinfo);
        std::free(out->bytes);
        out->bytes = nullptr;
        return false;
    }
    jpeg_create_compress(&cinfo);
    jpeg_mem_dest(&cinfo, &out->bytes, &out->size);
    cinfo.image_width = JDIMENSION(width);
    cinfo.image_height = JDIMENSION(height);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    // TRUE limits the quantization tables to baseline values.
    jpeg_set_quality(&cinfo, quality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    // Rows one by one: QImage rows are padded to 4 bytes.
    while (cinfo.next_scanline < cinfo.image_height) {
        // A row starts at its index times the stride: 5 pixels wide gives 15 bytes of data, and
        // with 4-byte padding a stride of 16.
        JSAMPROW row = const_cast<JSAMPROW>(pixels + qsizetype(cinfo.next_scanline) * stride);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return true;
}

bool readHeader(const uchar *data, unsigned long size, int *width, int *height, ErrorManager *err)
{
    jpeg_decompress_struct cinfo;
    cinfo.err = &initErrors(err)->pub;
    if (setjmp(err->jump)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, data, size);
    // Width and height are taken whether or not the header was OK; the caller rejects a size of
    // zero.
    const bool ok = jpeg_read_header(&cinfo, TRUE) == JPEG_HEADER_OK;
    *width = int(cinfo.image_width);
    *height = int(cinfo.image_height);
    jpeg_destroy_decompress(&cinfo);
    return ok;
}
} // namespace

QByteArray LibJpegEncode(const QImage &image, int quality, QString *error)
{
    if (image.isNull() || image.width() <= 0 || image.height() <= 0) {
        if (error)
            *error = QStringLiteral("No picture to compress.");
        return {};
    }
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    ErrorManager err;
    Output out;
    // Quality is clamped to 1..100: 0 becomes 1 and 150 becomes 100.
    if (!compress(rgb.constBits(), rgb.width(), rgb.height(), rgb.bytesPerLine(), qBound(1, quality, 100),
                  &out, &err)) {
        if (error)
            *error = QString::fromLocal8Bit(err.message);
        return {};
    }
    // Copied so that the buffer libjpeg allocated can be released with free.
    QByteArray bytes(reinterpret_cast<const char *>(out.bytes), qsizetype(out.size));
    std::free(out.bytes);
    return bytes;
}

bool LibJpegReadSize(const QByteArray &jpeg, int *width, int *height, QString *error)
{
    int w = 0, h = 0;
    ErrorManager err;
    if (jpeg.isEmpty() ||
        !readHeader(reinterpret_cast<const uchar *>(jpeg.constData()),
                    static_cast<unsigned long>(jpeg.size()), &w, &h, &err) ||
        w <= 0 || h <= 0) {
        if (error)
            *error =
                err.message[0] ? QString::fromLocal8Bit(err.message) : QStringLiteral("Not a JPEG picture.");
        return false;
    }
    if (width)
        *width = w;
    if (height)
        *height = h;
    return true;
}
