#!/usr/bin/env python3
"""Prepares the files the browser build packs into its data file, smaller for the download.

  make_data.py --content content --assets build/assets --fonts-dir /usr/share/fonts/... \
               --out build-web/data [--cache build-web/png-cache]

What the game reads stays where it reads it (content/, assets/sprites, assets/sounds, the DejaVu
fonts at their Debian path), and reads the same pixels and glyphs, but:
  - pictures get a palette of at most 256 colours with alpha (pngquant, quality 70-95: the
    flat, shaded art looks the same and is a third of the bytes) and are then recompressed
    losslessly with optipng, each when installed (results are kept in the cache folder by
    content, so a rebuild only recompresses what changed);
  - sounds at 44.1 kHz are resampled to 22.05 kHz (low-passed first; short effects lose
    nothing a phone's speaker plays), which halves them; SDL_mixer converts them back to the
    device's rate as it loads them;
  - the pictures drawn at half size (sprites/half/) stay out: a phone's screen has more pixels
    than the field's half, and without them the game draws the full pictures;
  - music is encoded as Ogg Vorbis (oggenc, quality 2, a fixed stream serial so the bytes are
    the same on every build): a 16-second loop is 43 KB instead of 1.3 MB compressed WAV;
  - a picture that is byte for byte a copy of another is packed once, and listed in
    assets/sprites/copies.txt ("<copy>\t<original>" per line), which tools/web/make_site.py
    turns into links beside the originals;
  - the fonts keep the scripts the game's texts and players' names are likely to use (Latin,
    Greek, Cyrillic, punctuation, currency, arrows, shapes, symbols) when fontTools is
    installed; a glyph outside them shows as a box. Hebrew and Arabic stay out: the game's text
    drawing has no shaping or right-to-left order, so they would show wrong anyway, and with
    Armenian and Georgian they were a quarter of the fonts' bytes. Their hinting instructions
    stay out too (a fifth of the rest): FreeType's own hinter draws them at a phone's sizes.
Tools that are missing are reported and skipped: the data is then only bigger.
"""

import argparse
import hashlib
import os
import shutil
import array
import subprocess
import sys
import wave

FONTS = ("DejaVuSans.ttf", "DejaVuSans-Bold.ttf")
FONT_RANGES = ("U+0020-007E,U+00A0-024F,U+0250-02FF,U+0300-036F,U+0370-03FF,U+0400-052F,"
               "U+1E00-1FFF,U+2000-206F,U+20A0-20CF,U+2100-218F,U+2190-21FF,U+2200-22FF,"
               "U+2300-23FF,U+25A0-25FF,U+2600-26FF,U+2700-27BF,U+FFFD")


def digest(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


def optipng_available():
    return shutil.which("optipng") is not None


def quantize(work):
    """Gives the PNG at work a palette in place (pngquant); keeps it as it is when the palette
    would fall below quality 70 (pngquant's exit 99) or pngquant is not installed."""
    if shutil.which("pngquant") is None:
        return
    result = subprocess.run(["pngquant", "--quality=70-95", "--speed", "1", "--strip", "--force",
                             "--output", work, "--", work])
    if result.returncode not in (0, 98, 99):
        sys.exit("make_data.py: pngquant failed on %s" % work)


def recompress(source, target, cache):
    """Copies a PNG to target, smaller through pngquant and optipng when available."""
    if cache is None:
        shutil.copyfile(source, target)
        return
    # The name says how it was made: results of another recipe are not taken for these.
    cached = os.path.join(cache, digest(source) + "-q70-95.png")
    if not os.path.exists(cached):
        work = cached + ".tmp"
        shutil.copyfile(source, work)
        quantize(work)
        subprocess.run(["optipng", "-quiet", "-o2", "-strip", "all", work], check=True)
        os.replace(work, cached)
    shutil.copyfile(cached, target)


def halve_rate(source, target):
    """Writes source (16-bit PCM WAV) at half its rate when that is 44.1 kHz or more, else as is."""
    with wave.open(source, "rb") as w:
        params = w.getparams()
        frames = w.readframes(params.nframes)
    if params.sampwidth != 2 or params.framerate < 44100 or sys.byteorder != "little":
        shutil.copyfile(source, target)
        return
    channels = params.nchannels
    samples = array.array("h", frames)
    out = array.array("h")
    count = len(samples) // channels
    # [1 2 1] / 4 around every second frame: a low-pass at the new rate's Nyquist limit.
    for i in range(0, count, 2):
        for c in range(channels):
            left = samples[max(i - 1, 0) * channels + c]
            mid = samples[i * channels + c]
            right = samples[min(i + 1, count - 1) * channels + c]
            out.append((left + 2 * mid + right) // 4)
    with wave.open(target, "wb") as w:
        w.setnchannels(channels)
        w.setsampwidth(2)
        w.setframerate(params.framerate // 2)
        w.writeframes(out.tobytes())


def subset_font(source, target):
    """Writes the subset of source to target; False when fontTools is not there."""
    for python in ("/usr/bin/python3", sys.executable):
        if not os.path.exists(python):
            continue
        probe = subprocess.run([python, "-c", "import fontTools.subset"],
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        if probe.returncode == 0:
            subprocess.run([python, "-m", "fontTools.subset", source, "--unicodes=" + FONT_RANGES,
                            "--output-file=" + target, "--layout-features=*", "--notdef-outline",
                            "--no-hinting", "--name-IDs=*"],
                           check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            return True
    return False


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--content", required=True)
    parser.add_argument("--assets", required=True)
    parser.add_argument("--fonts-dir", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("--cache", help="where optipng's results are kept")
    args = parser.parse_args()

    if os.path.exists(args.out):
        shutil.rmtree(args.out)
    shutil.copytree(args.content, os.path.join(args.out, "content"))
    sounds = os.path.join(args.assets, "sounds")
    out_sounds = os.path.join(args.out, "assets", "sounds")
    os.makedirs(out_sounds)
    for name in sorted(os.listdir(sounds)):
        source = os.path.join(sounds, name)
        if name.endswith(".wav"):
            halve_rate(source, os.path.join(out_sounds, name))
        else:
            shutil.copyfile(source, os.path.join(out_sounds, name))

    music = os.path.join(args.assets, "music")
    if os.path.isdir(music):
        out_music = os.path.join(args.out, "assets", "music")
        os.makedirs(out_music)
        if shutil.which("oggenc") is None:
            print("make_data.py: oggenc (vorbis-tools) is not installed; music is packed as WAV")
        for name in sorted(os.listdir(music)):
            source = os.path.join(music, name)
            stem, extension = os.path.splitext(name)
            if extension == ".wav" and shutil.which("oggenc") is not None:
                subprocess.run(["oggenc", "-Q", "-q", "2", "-s", "1", "-o",
                                os.path.join(out_music, stem + ".ogg"), source], check=True)
            elif extension == ".wav":
                halve_rate(source, os.path.join(out_music, name))
            else:
                shutil.copyfile(source, os.path.join(out_music, name))

    cache = None
    if optipng_available() and args.cache:
        cache = args.cache
        os.makedirs(cache, exist_ok=True)
    elif not optipng_available():
        print("make_data.py: optipng is not installed; pictures are packed as they are")
    sprites = os.path.join(args.assets, "sprites")
    out_sprites = os.path.join(args.out, "assets", "sprites")
    os.makedirs(out_sprites)
    originals = {}
    copies = []
    for name in sorted(os.listdir(sprites)):
        source = os.path.join(sprites, name)
        if not os.path.isfile(source):
            continue
        key = digest(source)
        if key in originals:
            copies.append((name, originals[key]))
            continue
        originals[key] = name
        if name.endswith(".png"):
            recompress(source, os.path.join(out_sprites, name), cache)
        else:
            shutil.copyfile(source, os.path.join(out_sprites, name))
    with open(os.path.join(out_sprites, "copies.txt"), "w", encoding="utf-8") as f:
        for copy, original in copies:
            f.write("%s\t%s\n" % (copy, original))

    fonts = os.path.join(args.out, args.fonts_dir.lstrip("/"))
    os.makedirs(fonts)
    for font in FONTS:
        source = os.path.join(args.fonts_dir, font)
        target = os.path.join(fonts, font)
        if not subset_font(source, target):
            print("make_data.py: fontTools is not installed; %s is packed whole" % font)
            shutil.copyfile(source, target)


if __name__ == "__main__":
    main()
