#pragma once
// The fonts of a PDF document: one that shows each interface language.
enum class PdfFont {
    Latin,   // bold italic sans serif, Windows Latin-1 texts (English, German)
    Chinese, // traditional Chinese (Big5 texts)
    Japanese // Japanese (Shift_JIS texts)
};
