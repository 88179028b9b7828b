// Reads the PNG screenshots Chromium writes (8-bit RGB or RGBA, not interlaced) into pixels,
// with Node's own zlib, so the tests need no image package.
"use strict";

const zlib = require("zlib");

class PNG {
  static read(bytes) {
    const signature = Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);
    if (!bytes.subarray(0, 8).equals(signature)) {
      throw new Error("not a PNG file");
    }
    let offset = 8;
    let header = null;
    const data = [];
    while (offset < bytes.length) {
      const length = bytes.readUInt32BE(offset);
      const type = bytes.toString("latin1", offset + 4, offset + 8);
      const body = bytes.subarray(offset + 8, offset + 8 + length);
      if (type === "IHDR") {
        header = { width: body.readUInt32BE(0), height: body.readUInt32BE(4), depth: body[8],
                   colour: body[9], interlace: body[12] };
      } else if (type === "IDAT") {
        data.push(body);
      } else if (type === "IEND") {
        break;
      }
      offset += 12 + length;
    }
    if (!header || header.depth !== 8 || header.interlace !== 0 ||
        (header.colour !== 2 && header.colour !== 6)) {
      throw new Error("only 8-bit RGB or RGBA PNGs without interlace are read here");
    }
    const channels = header.colour === 6 ? 4 : 3;
    const stride = header.width * channels;
    const raw = zlib.inflateSync(Buffer.concat(data));
    const pixels = Buffer.alloc(stride * header.height);
    for (let y = 0; y < header.height; y++) {
      const filter = raw[y * (stride + 1)];
      const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
      for (let x = 0; x < stride; x++) {
        const a = x >= channels ? pixels[y * stride + x - channels] : 0;
        const b = y > 0 ? pixels[(y - 1) * stride + x] : 0;
        const c = x >= channels && y > 0 ? pixels[(y - 1) * stride + x - channels] : 0;
        let predicted = 0;
        if (filter === 1) {
          predicted = a;
        } else if (filter === 2) {
          predicted = b;
        } else if (filter === 3) {
          predicted = (a + b) >> 1;
        } else if (filter === 4) {
          const p = a + b - c;
          const pa = Math.abs(p - a);
          const pb = Math.abs(p - b);
          const pc = Math.abs(p - c);
          predicted = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
        }
        pixels[y * stride + x] = (line[x] + predicted) & 0xff;
      }
    }
    return new PNG(header.width, header.height, channels, pixels);
  }

  constructor(width, height, channels, pixels) {
    this.width = width;
    this.height = height;
    this.channels = channels;
    this.pixels = pixels;
  }

  // [r, g, b] of a pixel.
  pixel(x, y) {
    const i = (y * this.width + x) * this.channels;
    return [this.pixels[i], this.pixels[i + 1], this.pixels[i + 2]];
  }
}

module.exports = { PNG };
