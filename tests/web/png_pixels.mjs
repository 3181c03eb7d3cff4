// The pixels of a PNG as the programs write them (8-bit, a palette or RGB,
// not interlaced), as R, G, B triples: enough for the browser test to
// compare the page's picture with a native screenshot.
import zlib from 'node:zlib';

export function pngPixels(bytes) {
  const chunks = {};
  const data = [];
  for (let at = 8; at < bytes.length;) {
    const length = bytes.readUInt32BE(at);
    const type = bytes.toString('latin1', at + 4, at + 8);
    const body = bytes.subarray(at + 8, at + 8 + length);
    if (type === 'IDAT') data.push(body);
    else chunks[type] = body;
    at += 12 + length;
  }
  const header = chunks.IHDR;
  const width = header.readUInt32BE(0), height = header.readUInt32BE(4);
  const depth = header[8], colourType = header[9], interlaced = header[12];
  if (depth !== 8 || (colourType !== 3 && colourType !== 2) || interlaced) {
    throw new Error(`a PNG this reader does not take: depth ${depth}, colour type ${colourType}`);
  }
  const perPixel = colourType === 3 ? 1 : 3;
  const stride = width * perPixel;
  const raw = zlib.inflateSync(Buffer.concat(data));
  const rows = Buffer.alloc(stride * height);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let x = 0; x < stride; ++x) {
      const a = x >= perPixel ? rows[y * stride + x - perPixel] : 0;
      const b = y > 0 ? rows[(y - 1) * stride + x] : 0;
      const c = x >= perPixel && y > 0 ? rows[(y - 1) * stride + x - perPixel] : 0;
      const p = a + b - c;
      const paeth = Math.abs(p - a) <= Math.abs(p - b) && Math.abs(p - a) <= Math.abs(p - c) ? a
        : Math.abs(p - b) <= Math.abs(p - c) ? b : c;
      const predicted = [0, a, b, (a + b) >> 1, paeth][filter];
      rows[y * stride + x] = (line[x] + predicted) & 0xff;
    }
  }
  if (colourType === 2) return { width, height, rgb: Array.from(rows) };
  const palette = chunks.PLTE;
  const rgb = [];
  for (const index of rows) rgb.push(palette[3 * index], palette[3 * index + 1], palette[3 * index + 2]);
  return { width, height, rgb };
}
