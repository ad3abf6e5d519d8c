// The font backend of the Windows build: a bold GDI font of the face at the character height, turned
// into glBitmap display lists by wglUseFontBitmapsA on the current GL context's device context.
#include "text/font.h"

#include <windows.h>

#include <GL/gl.h>

#include <cstdio>
#include <string>
#include <vector>

void BuildGlyphLists(unsigned int base, const char* faceName, int pixelSize) {
    HDC dc = wglGetCurrentDC();
    if (dc == nullptr) return;
    // The negative height asks for a character height rather than a cell height.
    HFONT font = CreateFontA(-pixelSize, 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, ANSI_CHARSET, OUT_TT_PRECIS,
                             CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, DEFAULT_PITCH | FF_DONTCARE, faceName);
    if (font == nullptr) {
        fprintf(stderr, "text: no usable font face, text is not drawn\n");
        return;
    }
    HGDIOBJ old = SelectObject(dc, font);
    // GDI maps a missing face to another one by itself; say so once per face, as the Linux build does.
    char chosen[LF_FACESIZE] = "";
    GetTextFaceA(dc, sizeof chosen, chosen);
    if (lstrcmpiA(chosen, faceName) != 0) {
        static std::vector<std::string> warned;
        int seen = 0;
        for (const std::string& name : warned) seen |= name == faceName;
        if (!seen) {
            warned.push_back(faceName);
            fprintf(stderr, "text: no font face \"%s\", using \"%s\"\n", faceName, chosen);
        }
    }
    wglUseFontBitmapsA(dc, firstCode, glyphCount, base);
    // The space has no pixels. Some drivers drop the advance of a glyph list whose bitmap pointer is
    // null (Wine over Mesa does), so it is compiled again with an empty bitmap and the font's advance.
    int advance = 0;
    if (GetCharWidth32A(dc, ' ', ' ', &advance)) {
        static const GLubyte nothing[1] = {0};
        glNewList(base + (' ' - firstCode), GL_COMPILE);
        glBitmap(0, 0, 0, 0, (GLfloat)advance, 0, nothing);
        glEndList();
    }
    SelectObject(dc, old);
    DeleteObject(font);
}
