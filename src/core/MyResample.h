#pragma once
// Picture helpers: a two-pass filtered resampler with seven filters, fitting a picture to a box
// (cropped to the box's ratio first, or fitted inside it) and a one-pixel border.
#include <QColor>
#include <QImage>

#include <array>

// Which of the pictures handed to FitPicture is the source.
enum LiveImageType { itJpeg = 0, itPng = 1, itBmp = 2 };

using ResampleFilterFunc = float (*)(float);

struct ResampleFilter {
    const char* Name;
    ResampleFilterFunc Filter;
    float Support;
};

float BoxFilter(float x);
float TriangleFilter(float x);
float HermiteFilter(float x);
float BellFilter(float x);
float SplineFilter(float x);
float Lanczos3Filter(float x);
float MitchellFilter(float x);

// "Box", "Triangle", "Hermite", "Bell", "B-Spline", "Lanczos3", "Mitchell".
extern const std::array<ResampleFilter, 7> ResampleFilters;

// Resamples Src into Dst's current size (Dst becomes a 24-bit picture of that size). False
// ("Source bitmap too small") when Src or Dst has a side below one pixel; Dst is then unchanged.
bool Stretch(const QImage& Src, QImage& Dst, ResampleFilterFunc Filter, float Support);

// The size FitPicture gives a source of SrcWidth x SrcHeight in the box, and the top-left region
// it crops first (the whole source when no crop is needed). False for a box or source side
// below one pixel.
struct FitGeometry {
    int Width = 0, Height = 0;         // the target size
    int CropWidth = 0, CropHeight = 0; // the region kept of the source
};
bool FitPictureGeometry(int BoxWidth, int BoxHeight, int SrcWidth, int SrcHeight, bool Crop, FitGeometry& Out);

// Scales the picture chosen by ImgType to the box with the Mitchell filter; with Crop the source
// is first cut to the box's ratio (its top-left part kept). False, with Target unchanged, when a
// size is below one pixel or the chosen picture is empty.
bool FitPicture(LiveImageType ImgType, const QImage& Jpeg, const QImage& Png, const QImage& Bmp, QImage& Target,
                int BoxWidth, int BoxHeight, int SrcWidth, int SrcHeight, bool Crop);

// Draws a solid one-pixel line of the colour around the picture's edge.
void DrawBitmapBorder(QImage& Bitmap, const QColor& Color);
