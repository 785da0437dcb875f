#!/usr/bin/env bash
# Makes the picture fixtures with real peers (ImageMagick, netpbm, Pillow) and the
# pixels those peers decode from them, as PAM files beside each fixture
# (NAME.EXT -> NAME.EXT.pam). Run from anywhere; rewrites this folder.
# Needs Debian's imagemagick, netpbm and python3-pil (scripts/packages.txt).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"
convert=/usr/bin/convert
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# A 23x17 source with gradients, hard edges and an odd width (row padding).
"$convert" -size 23x17 gradient:red-blue \( -size 23x17 gradient:yellow-black -rotate 90 -resize 23x17! \) \
  -compose multiply -composite -fill white -draw 'rectangle 3,3 8,9' "$work/rgb.ppm"
"$convert" "$work/rgb.ppm" -colors 16 "$work/pal16.ppm"
"$convert" "$work/rgb.ppm" -colorspace gray -threshold 50% "$work/mono.pbm"

# Bitmaps from netpbm: 24-bit, 8-bit and 4-bit palettes, 1-bit.
ppmtobmp -bpp 24 "$work/rgb.ppm" >rgb24.bmp 2>/dev/null
ppmtobmp -bpp 8 "$work/pal16.ppm" >pal8.bmp 2>/dev/null
ppmtobmp -bpp 4 "$work/pal16.ppm" >pal4.bmp 2>/dev/null
ppmtobmp -bpp 1 <"$work/mono.pbm" >mono1.dib 2>/dev/null
# From ImageMagick: run-length coded 8-bit, an icon with alpha, a JPEG.
"$convert" "$work/pal16.ppm" -type Palette -compress RLE BMP3:pal8.rle
"$convert" "$work/rgb.ppm" -alpha set -channel A -fx 'i/w' +channel -define icon:auto-resize=16 alpha.ico
"$convert" "$work/rgb.ppm" -quality 90 -sampling-factor 1x1 photo.jpg

for f in rgb24.bmp pal8.bmp pal4.bmp; do bmptopnm "$f" 2>/dev/null | pamtopam >"$f.pam"; done
bmptopnm mono1.dib 2>/dev/null | ppmtoppm | pamtopam >mono1.dib.pam
"$convert" pal8.rle -depth 8 pam:pal8.rle.pam
"$convert" alpha.ico -depth 8 pam:alpha.ico.pam
"$convert" photo.jpg -depth 8 pam:photo.jpg.pam

# Targa from netpbm: run-length and plain true colour, colour-mapped with 24-
# and 16-bit map entries, grey; ImageMagick adds 32 bits with alpha, stored
# bottom row first. tgatoppm is the oracle.
pamtotga -rgb <"$work/rgb.ppm" >rgb24.tga 2>/dev/null
pamtotga -rgb -norle <"$work/rgb.ppm" >plain24.tga 2>/dev/null
pamtotga -cmap <"$work/pal16.ppm" >cmap.tga 2>/dev/null
pamtotga -cmap16 <"$work/pal16.ppm" >cmap16.tga 2>/dev/null
ppmtopgm "$work/rgb.ppm" | pamtotga -mono >grey.tga 2>/dev/null
"$convert" "$work/rgb.ppm" -alpha set -channel A -fx 'i/w' +channel -compress RLE rgba32.tga
for f in rgb24.tga plain24.tga cmap.tga grey.tga; do tgatoppm "$f" 2>/dev/null | ppmtoppm | pamtopam >"$f.pam"; done
# 5-bit map entries come out with maxval 31; the test allows for the widening.
tgatoppm cmap16.tga 2>/dev/null | pamdepth 255 | pamtopam >cmap16.tga.pam
tgatoppm -alphaout="$work/alpha.pgm" rgba32.tga 2>/dev/null >"$work/rgba.ppm"
pamstack -tupletype=RGB_ALPHA "$work/rgba.ppm" "$work/alpha.pgm" >rgba32.tga.pam

# Portable maps from netpbm, text and binary, 16-bit samples, and a binary
# pixel map whose numbers share the magic's line. The oracle is netpbm's own
# reader (ppmtoppm widens bitmaps and grey maps to RGB).
pamdepth 255 "$work/rgb.ppm" >raw.ppm
ppmtopgm raw.ppm >grey.pgm
pnmtoplainpnm "$work/mono.pbm" >plain.pbm
pnmtoplainpnm grey.pgm >plain.pgm
pnmtoplainpnm raw.ppm >plain.ppm
cp "$work/mono.pbm" raw.pbm
pamdepth 65535 raw.ppm >wide.ppm
{ printf 'P6 23 17 255\n'; tail -c $((23 * 17 * 3)) raw.ppm; } >oneline.ppm
for f in plain.pbm grey.pgm plain.pgm plain.ppm raw.pbm raw.ppm oneline.ppm; do ppmtoppm <"$f" | pamtopam >"$f.pam"; done
# Shown by the high byte of each 16-bit sample, which is the 8-bit source.
ppmtoppm <raw.ppm | pamtopam >wide.ppm.pam

# PCX from netpbm: 4 planes of 1 bit (EGA), 2 and 3 bit planes, packed 2 and
# 4 bits, 1 bit, 256 colours with the palette block, 24 bits in planes.
# pcxtoppm is the oracle.
pamdepth 255 "$work/rgb.ppm" >"$work/rgb8.ppm"
pnmcolormap 4 "$work/rgb8.ppm" >"$work/map4.ppm" 2>/dev/null
pnmremap -map="$work/map4.ppm" "$work/rgb8.ppm" >"$work/pal4.ppm" 2>/dev/null
pamdepth 255 "$work/pal16.ppm" >"$work/pal16b.ppm"
ppmtopcx "$work/pal16b.ppm" >ega16.pcx 2>/dev/null
ppmtopcx -packed "$work/pal16b.ppm" >packed4.pcx 2>/dev/null
ppmtopcx -packed "$work/pal4.ppm" >packed2.pcx 2>/dev/null
ppmtopcx -planes=2 "$work/pal4.ppm" >planes2.pcx 2>/dev/null
ppmtopcx -planes=3 "$work/pal4.ppm" >planes3.pcx 2>/dev/null
ppmtopcx "$work/mono.pbm" >mono.pcx 2>/dev/null
ppmtopcx -8bit "$work/rgb8.ppm" >pal256.pcx 2>/dev/null
ppmtopcx -24bit "$work/rgb8.ppm" >rgb24.pcx 2>/dev/null
for f in ega16.pcx packed4.pcx packed2.pcx planes2.pcx planes3.pcx mono.pcx pal256.pcx rgb24.pcx; do
  pcxtoppm "$f" 2>/dev/null | pamtopam >"$f.pam"
done

# PNG from netpbm: grey at every depth, RGB and RGBA at 8 and 16 bits,
# palettes at 1 to 8 bits, grey with alpha, and Adam7 interlaced pictures.
# pngtopam is the oracle (colour only; -alphapam where alpha is shown).
pgmtopgm <grey.pgm >"$work/grey8.pgm"
ppmtopgm "$work/rgb.ppm" >"$work/grey16.pgm"  # ImageMagick's own 16-bit samples
pamthreshold -simple "$work/grey8.pgm" 2>/dev/null | pnmtopng >grey1.png 2>/dev/null
pamdepth 3 "$work/grey8.pgm" | pnmtopng >grey2.png 2>/dev/null
pamdepth 15 "$work/grey8.pgm" | pnmtopng >grey4.png 2>/dev/null
pnmtopng "$work/grey8.pgm" >grey8.png 2>/dev/null
pnmtopng "$work/grey16.pgm" >grey16.png 2>/dev/null
pnmtopng -force raw.ppm >rgb8.png 2>/dev/null
pnmtopng "$work/rgb.ppm" >rgb16.png 2>/dev/null
pnmtopng -force -interlace raw.ppm >adam7.png 2>/dev/null
pnmtopng -interlace "$work/pal4.ppm" >adam7pal.png 2>/dev/null
pnmtopng "$work/mono.pbm" >pal1.png 2>/dev/null
pnmtopng -palette="$work/map4.ppm" "$work/pal4.ppm" >pal2.png 2>/dev/null || pnmtopng "$work/pal4.ppm" >pal2.png 2>/dev/null
pnmtopng "$work/pal16b.ppm" >pal4.png 2>/dev/null
pnmtopng raw.ppm >pal8.png 2>/dev/null
pamgradient -maxval=65535 black white black white 23 17 2>/dev/null | ppmtopgm >"$work/alpha16.pgm"
pamdepth 255 "$work/alpha16.pgm" >"$work/alpha.pgm"
pnmtopng -alpha="$work/alpha.pgm" "$work/grey8.pgm" >greyalpha.png 2>/dev/null
pnmtopng -force -alpha="$work/alpha.pgm" raw.ppm >rgba8.png 2>/dev/null
pnmtopng -alpha="$work/alpha16.pgm" "$work/rgb.ppm" >rgba16.png 2>/dev/null
for f in grey1.png grey2.png grey4.png grey8.png grey16.png rgb8.png rgb16.png adam7.png adam7pal.png pal1.png \
  pal2.png pal4.png pal8.png greyalpha.png; do
  pngtopam "$f" 2>/dev/null | pamdepth 255 | ppmtoppm | pamtopam >"$f.pam"
done
for f in rgba8.png rgba16.png; do pngtopam -alphapam "$f" 2>/dev/null | pamdepth 255 >"$f.pam"; done

# SGI: netpbm writes run-length and plain, colour and grey; ImageMagick adds
# 2 bytes a channel (written plain only) and an alpha channel. sgitopnm is the oracle, with
# ImageMagick's own reading for alpha.
pnmtosgi raw.ppm >rgb.sgi 2>/dev/null
pnmtosgi -verbatim raw.ppm >plain.rgb 2>/dev/null
pnmtosgi grey.pgm >grey.bw 2>/dev/null
pnmtosgi -verbatim grey.pgm >plaingrey.sgi 2>/dev/null
"$convert" "$work/rgb.ppm" -depth 16 -compress None sgi:plainwide.sgi
"$convert" raw.ppm -alpha set -channel A -fx 'i/w' +channel -compress RLE sgi:alpha.rgba
for f in rgb.sgi plain.rgb grey.bw plaingrey.sgi plainwide.sgi; do
  sgitopnm "$f" 2>/dev/null | pamdepth 255 | ppmtoppm | pamtopam >"$f.pam"
done
"$convert" alpha.rgba -depth 8 pam:alpha.rgba.pam

# TIFF from libtiff-tools and netpbm: none, PackBits, deflate with the
# predictor, JPEG, Group 3 1-D (with byte-aligned end-of-line codes too),
# big- and little-endian, palette, grey, 16-bit and min-is-white. The oracle
# is tifftopnm (tiff2rgba for JPEG).
pnmtotiff -none -truecolor raw.ppm >"$work/rgb.tif" 2>/dev/null
tiffcp -c none "$work/rgb.tif" none.tif
tiffcp -c none -B "$work/rgb.tif" bigend.tiff
tiffcp -c packbits -r 5 "$work/rgb.tif" packbits.tif
tiffcp -c zip:2 "$work/rgb.tif" zip.tif
tiffcp -c zip:2 -B "$work/rgb.tif" zipbig.tif
tiffcp -c jpeg:90 -r 16 "$work/rgb.tif" jpeg.tif
pnmtotiff -none grey.pgm >"$work/grey.tif" 2>/dev/null
tiffcp -c packbits "$work/grey.tif" grey.tif
pnmtotiff -none "$work/pal16b.ppm" >palette.tif 2>/dev/null
pnmtotiff -none -truecolor "$work/rgb.ppm" >wide.tif 2>/dev/null
"$convert" -size 1728x40 xc:white -fill black -draw 'rectangle 100,5 900,30' -draw 'circle 1400,20 1420,35' \
  -monochrome "$work/page.pbm"
pnmtotiff -none "$work/page.pbm" >"$work/page.tif" 2>/dev/null
tiffcp -c g3:1d "$work/page.tif" fax.tif
tiffcp -c g3:1d:fill "$work/page.tif" faxfill.fax
pnmtotiff -none -miniswhite "$work/mono.pbm" >miniswhite.tif 2>/dev/null
for f in none.tif bigend.tiff packbits.tif zip.tif zipbig.tif grey.tif palette.tif wide.tif fax.tif faxfill.fax \
  miniswhite.tif; do
  tifftopnm "$f" 2>/dev/null | pamdepth 255 | ppmtoppm | pamtopam >"$f.pam"
done
# tifftopnm leaves YCbCr alone; tiff2rgba converts it.
tiff2rgba jpeg.tif "$work/jpeg-rgba.tif"
tifftopnm "$work/jpeg-rgba.tif" 2>/dev/null | pamtopam >jpeg.tif.pam

# TIFF layouts from libtiff-tools and ImageMagick: colour planes kept apart
# (plain, PackBits, deflate with the predictor, several strips), bits of
# each byte in reverse order (1-bit plain, 8-bit PackBits), CIELab, colour
# and 16-bit grey premultiplied by their alpha, and a Group 3 strip whose last code ends on
# its last bit (two black on the last row, then 62 white: 16 bits after a
# byte-aligned end-of-line code). tifftopnm is the oracle, ImageMagick for
# CIELab and alpha.
tiffcp -p separate -c none "$work/rgb.tif" planar-none.tif
tiffcp -p separate -c packbits "$work/rgb.tif" planar-packbits.tif
tiffcp -p separate -c zip:2 "$work/rgb.tif" planar-zip.tif
tiffcp -p separate -c none -r 5 "$work/rgb.tif" planar-strips.tif
pnmtotiff -none "$work/mono.pbm" >"$work/mono.tif" 2>/dev/null
tiffcp -f lsb2msb -c none "$work/mono.tif" fill2-mono.tif
tiffcp -f lsb2msb -c packbits "$work/rgb.tif" fill2-packbits.tif
"$convert" raw.ppm -colorspace Lab -compress None lab.tif
"$convert" raw.ppm -depth 16 -colorspace Lab -compress None lab16.tif
"$convert" raw.ppm -alpha set -channel A -fx 'i/w' +channel -define tiff:alpha=associated -compress None assoc.tif
"$convert" raw.ppm -colorspace gray -alpha set -channel A -fx 'i/w' +channel -depth 16 \
  -define tiff:alpha=associated -compress None greyassoc16.tif
"$convert" -size 64x8 xc:white -fill black -draw 'rectangle 10,1 40,5' -draw 'rectangle 0,7 1,7' -monochrome \
  "$work/faxend.pbm"
pnmtotiff -none "$work/faxend.pbm" >"$work/faxend.tif" 2>/dev/null
tiffcp -c g3:1d:fill "$work/faxend.tif" faxend.tif
for f in planar-none.tif planar-packbits.tif planar-zip.tif planar-strips.tif fill2-mono.tif fill2-packbits.tif \
  faxend.tif; do
  tifftopnm "$f" 2>/dev/null | pamdepth 255 | ppmtoppm | pamtopam >"$f.pam"
done
for f in lab.tif lab16.tif; do "$convert" "$f" -colorspace sRGB -depth 8 -type TrueColor pam:"$f.pam"; done
"$convert" assoc.tif -depth 8 pam:assoc.tif.pam
# Grey shows without its alpha: the colour under it is what must agree.
"$convert" greyassoc16.tif -alpha off -depth 8 -type TrueColor pam:greyassoc16.tif.pam

# Photoshop from ImageMagick: RGB run-length and raw, grey, 16-bit, CMYK,
# RGB with alpha. ImageMagick's reading is the oracle.
"$convert" raw.ppm -compress RLE rgb.psd
"$convert" raw.ppm -compress None raw.psd
"$convert" grey.pgm -compress RLE grey.psd
"$convert" "$work/rgb.ppm" -depth 16 -compress RLE wide.psd
"$convert" raw.ppm -colorspace CMYK -compress RLE cmyk.psd
for f in rgb.psd raw.psd grey.psd wide.psd; do "$convert" "$f[0]" -depth 8 -type TrueColor pam:"$f.pam"; done
"$convert" "cmyk.psd[0]" -colorspace sRGB -depth 8 -type TrueColor pam:cmyk.psd.pam

# RLA, CUT and Autodesk cells have no writer among the peers: small files
# are built here byte by byte from the 8-bit source (RLA rows bottom-up with
# a matte channel, run-length packets of both kinds; CUT rows with a .pal
# file beside them; a cell with its 6-bit palette). ImageMagick is the
# oracle for CUT; it calls these RLA files corrupt, so for RLA and the cell
# the expected pixels are written by the same code from the source (the
# cell's palette widened by four).
python3 - "$work/pal16b.ppm" <<'PY'
import struct, sys
def read_ppm(path):
    data = open(path, 'rb').read()
    fields, pos = [], 0
    while len(fields) < 4:
        while data[pos:pos + 1].isspace(): pos += 1
        end = pos
        while not data[end:end + 1].isspace(): end += 1
        fields.append(data[pos:end]); pos = end
    w, h = int(fields[1]), int(fields[2])
    px = data[pos + 1:]
    return w, h, [[tuple(px[3 * (y * w + x):3 * (y * w + x) + 3]) for x in range(w)] for y in range(h)]
w, h, rows = read_ppm(sys.argv[1])

def rla_packets(values):  # a run of the first two values, literals for the rest
    out, i = bytearray(), 0
    while i < len(values):
        if i + 1 < len(values) and values[i] == values[i + 1]:
            n = 2
            while i + n < len(values) and n < 128 and values[i + n] == values[i]: n += 1
            out += bytes([n - 1, values[i]]); i += n
        else:
            n = 1
            while i + n < len(values) and n < 128 and (i + n + 1 >= len(values) or values[i + n] != values[i + n + 1]): n += 1
            out += bytes([256 - n]) + bytes(values[i:i + n]); i += n
    return bytes(out)
header = bytearray(740)
struct.pack_into('>8h', header, 0, 0, w - 1, 0, h - 1, 0, w - 1, 0, h - 1)
struct.pack_into('>4h', header, 18, 0, 3, 1, 0)
struct.pack_into('>H', header, 26, 0xFFFE)
header[28:31] = b'1.0'
header[580:583] = b'rgb'
struct.pack_into('>5h', header, 658, 8, 0, 8, 0, 8)
body, offsets = bytearray(), []
for y in range(h):
    row = rows[h - 1 - y]  # stored from the bottom
    offsets.append(740 + 4 * h + len(body))
    for c in range(3):
        packed = rla_packets([p[c] for p in row]); body += struct.pack('>h', len(packed)) + packed
    packed = rla_packets([255 if x % 5 else 128 for x in range(w)]); body += struct.pack('>h', len(packed)) + packed
open('rgb.rla', 'wb').write(bytes(header) + b''.join(struct.pack('>I', o) for o in offsets) + bytes(body))
pam = b'P7\nWIDTH %d\nHEIGHT %d\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n' % (w, h)
open('rgb.rla.pam', 'wb').write(pam + bytes(v for r in rows for x, p in enumerate(r) for v in p + (255 if x % 5 else 128,)))

colours = sorted({p for r in rows for p in r})
index = {c: i for i, c in enumerate(colours)}
cut = bytearray(struct.pack('<3H', w, h, 0))
for r in rows:
    values, packed, i = [index[p] for p in r], bytearray(), 0
    while i < len(values):
        n = 1
        while i + n < len(values) and n < 127 and values[i + n] == values[i]: n += 1
        packed += bytes([0x80 | n, values[i]]) if n > 1 else bytes([1, values[i]]); i += n
    packed.append(0)
    cut += struct.pack('<H', len(packed)) + packed
open('pal.cut', 'wb').write(bytes(cut))
pal = bytearray(40)
pal[0:2] = b'AH'; struct.pack_into('<4H', pal, 12, len(colours) - 1, 255, 255, 255)  # highest index, maxima
for c in colours:
    if len(pal) % 512 > 506: pal += bytes(512 - len(pal) % 512)
    pal += struct.pack('<3H', *c)
open('pal.pal', 'wb').write(bytes(pal))

cel = bytearray(struct.pack('<5H2BI', 0x9119, w, h, 0, 0, 8, 0, w * h)) + bytes(16)
pal6 = [(c[0] >> 2, c[1] >> 2, c[2] >> 2) for c in colours] + [(0, 0, 0)] * (256 - len(colours))
for c in pal6: cel += bytes(c)
for r in rows: cel += bytes(index[p] for p in r)
open('pal.cel', 'wb').write(bytes(cel))
pam = b'P7\nWIDTH %d\nHEIGHT %d\nDEPTH 3\nMAXVAL 255\nTUPLTYPE RGB\nENDHDR\n' % (w, h)
open('pal.cel.pam', 'wb').write(pam + bytes(v << 2 for r in rows for p in r for v in pal6[index[p]]))
PY
"$convert" pal.cut -depth 8 -type TrueColor pam:pal.cut.pam

# Pictures whose makers draw them another way than the readers above assume.
# Targa grey with alpha (two bytes a pixel) from Pillow, plain and run-length,
# Pillow's reading the oracle. 16-bit bitmaps from ImageMagick (5-6-5 masks in
# its 124-byte header), and pixels behind the 56-byte header with an alpha
# mask that paint programs write (5-6-5, 1-5-5-5 and 8-8-8-8 with alpha), made
# here from ImageMagick's files; ImageMagick's reading is the oracle. An RLA
# file made for a display gamma of 2.2, which shows as stored. A Photoshop
# file with transparency as paint programs save it: the layer holds the true
# colours, the merged image the same matted on white with the alpha after it,
# and a negative layer count says so; ImageMagick's reading is the oracle.
ppmtopgm raw.ppm >"$work/grey.pgm"
"$convert" raw.ppm -alpha set -channel A -fx 'i/w' +channel "$work/rgba.png"
/usr/bin/python3 - "$work/grey.pgm" "$work/rgba.png" <<'PY'
import sys
from PIL import Image
grey = Image.open(sys.argv[1]).convert('L')
alpha = Image.linear_gradient('L').rotate(90).resize(grey.size)
la = Image.merge('LA', (grey, alpha))
la.save('greyalpha.tga')
la.save('greyalpharle.tga', rle=True)
def pam(image, path):
    rgba = image.convert('RGBA')
    head = b'P7\nWIDTH %d\nHEIGHT %d\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n' % rgba.size
    open(path, 'wb').write(head + rgba.tobytes())
for name in ('greyalpha.tga', 'greyalpharle.tga'):
    pam(Image.open(name), name + '.pam')
PY
"$convert" raw.ppm -define bmp:subtype=RGB565 rgb565.bmp
"$convert" "$work/rgba.png" -channel A -threshold 50% +channel -define bmp:subtype=ARGB1555 "$work/argb1555.bmp"
"$convert" "$work/rgba.png" -define bmp:subtype=ARGB8888 "$work/argb8888.bmp"
/usr/bin/python3 - "$work/argb1555.bmp" "$work/argb8888.bmp" <<'PY'
import struct, sys
def short_header(path, out):  # the 124-byte header cut to its first 56 bytes: masks and alpha mask
    b = open(path, 'rb').read()
    offset = struct.unpack_from('<I', b, 10)[0]
    n = bytearray(b[:14 + 56]) + b[offset:]
    struct.pack_into('<I', n, 2, len(n)); struct.pack_into('<I', n, 10, 70); struct.pack_into('<I', n, 14, 56)
    open(out, 'wb').write(bytes(n))
short_header('rgb565.bmp', 'rgb565v3.bmp')
short_header(sys.argv[1], 'argb1555.bmp')
short_header(sys.argv[2], 'argb32v3.bmp')
rla = bytearray(open('rgb.rla', 'rb').read())
rla[28:44] = b'2.2'.ljust(16, b'\0')
open('gamma.rla', 'wb').write(bytes(rla))
open('gamma.rla.pam', 'wb').write(open('rgb.rla.pam', 'rb').read())
PY
for f in rgb565.bmp rgb565v3.bmp; do "$convert" "$f" -depth 8 -type TrueColor pam:"$f.pam"; done
for f in argb1555.bmp argb32v3.bmp; do "$convert" "$f" -depth 8 -type TrueColorAlpha pam:"$f.pam"; done
# ImageMagick reads the one alpha bit as 128; set, it means opaque.
/usr/bin/python3 - <<'PY'
d = open('argb1555.bmp.pam', 'rb').read()
head = d.index(b'ENDHDR\n') + 7
px = bytearray(d[head:])
px[3::4] = bytes(255 if a else 0 for a in px[3::4])
open('argb1555.bmp.pam', 'wb').write(d[:head] + bytes(px))
PY
/usr/bin/python3 - "$work/rgba.png" <<'PY'
import struct, sys
from PIL import Image
rgba = Image.open(sys.argv[1]).convert('RGBA')
w, h = rgba.size
px = list(rgba.getdata())
matte = lambda c, a: (c * a + 128) // 255 + 255 - a
layer = struct.pack('>4iH', 0, 0, h, w, 4)
for channel in (-1, 0, 1, 2): layer += struct.pack('>hI', channel, 2 + w * h)
name = b'\x05Layer\0\0'
layer += b'8BIMnorm' + bytes([255, 0, 0, 0]) + struct.pack('>I', 8 + len(name)) + struct.pack('>II', 0, 0) + name
layer += b''.join(struct.pack('>H', 0) + bytes(p[c] for p in px) for c in (3, 0, 1, 2))
info = struct.pack('>h', -1) + layer + b'\0' * (len(layer) % 2 == 1)
section = struct.pack('>I', len(info)) + info + struct.pack('>I', 0)
merged = b''.join(bytes(matte(p[c], p[3]) for p in px) for c in range(3)) + bytes(p[3] for p in px)
open('matted.psd', 'wb').write(b'8BPS' + struct.pack('>H6xHIIHH', 1, 4, h, w, 8, 3) + struct.pack('>II', 0, 0)
                               + struct.pack('>I', len(section)) + section + struct.pack('>H', 0) + merged)
PY
"$convert" "matted.psd[0]" -depth 8 -type TrueColorAlpha pam:matted.psd.pam
# ImageMagick's own Photoshop files with alpha, RGB and grey: the merged image
# is marked as carrying alpha but its colours are not matted. It reads its
# own merged alpha wrongly; its one layer holds the same pixels.
"$convert" "$work/rgba.png" rgba.psd
"$convert" "$work/rgba.png" -colorspace gray -alpha on greyalpha.psd
"$convert" "$work/rgba.png" -colorspace gray -alpha on -depth 16 greyalpha16.psd
for f in rgba.psd greyalpha.psd greyalpha16.psd; do "$convert" "$f[1]" -depth 8 -type TrueColorAlpha pam:"$f.pam"; done
