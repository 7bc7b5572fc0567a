/*
 * Builds an image message and records whether Create got its memory, so IsCreated can report it.
 */
#include "CMessageImage.h"

CMessageImage::CMessageImage(int width, int bytesPerLine, int lines, int bitsPerSample, int samplesPerPixel,
                             int planeLayout)
{
    m_bCreated = Create(width, bytesPerLine, lines, bitsPerSample, samplesPerPixel, planeLayout);
}

CMessageImage::~CMessageImage() = default;
