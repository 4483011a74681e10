// Stamps a PNG with its physical resolution (a pHYs chunk), so that cutting and design
// software opens a sticker at its real size instead of guessing 72 or 96 dpi.

const CRC_TABLE = (() => {
  const table = new Uint32Array(256);
  for (let n = 0; n < 256; n++) {
    let c = n;
    for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    table[n] = c >>> 0;
  }
  return table;
})();

/** The CRC-32 of PNG chunks and ZIP entries, as an unsigned 32-bit number. */
export function crc32(bytes: Uint8Array): number {
  let crc = 0xffffffff;
  for (let i = 0; i < bytes.length; i++) crc = CRC_TABLE[(crc ^ bytes[i]) & 0xff] ^ (crc >>> 8);
  return (crc ^ 0xffffffff) >>> 0;
}

const PNG_SIGNATURE = [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a];
/** The 8-byte signature and the 25-byte IHDR chunk that every PNG begins with. */
const AFTER_IHDR = 33;
const METRES_PER_INCH = 0.0254;

const chunkType = (png: Uint8Array, at: number) => String.fromCharCode(...png.subarray(at + 4, at + 8));

function isPngWithHeader(png: Uint8Array): boolean {
  if (png.length < AFTER_IHDR) return false;
  if (!PNG_SIGNATURE.every((byte, i) => png[i] === byte)) return false;
  const view = new DataView(png.buffer, png.byteOffset, png.byteLength);
  return view.getUint32(8) === 13 && chunkType(png, 8) === "IHDR";
}

/**
 * Where an existing pHYs chunk lies ({start, end}), or null. A PNG may hold only one, and it
 * must come before the image data, so only the chunks before the first IDAT are looked at.
 */
function existingPhys(png: Uint8Array): { start: number; end: number } | null {
  const view = new DataView(png.buffer, png.byteOffset, png.byteLength);
  for (let at = AFTER_IHDR; at + 12 <= png.length; ) {
    const end = at + 12 + view.getUint32(at);
    const type = chunkType(png, at);
    if (type === "pHYs") return { start: at, end };
    if (type === "IDAT" || type === "IEND") return null;
    at = end;
  }
  return null;
}

/** The PNG with a pHYs chunk of `dpi` pixels per inch right after its header (replacing any it had). */
export function addPngDpi(png: Uint8Array, dpi: number): Uint8Array<ArrayBuffer> {
  if (!isPngWithHeader(png)) throw new Error("Not a PNG image");
  if (!(dpi > 0) || !Number.isFinite(dpi)) throw new Error("Invalid image resolution");
  const pixelsPerMetre = Math.round(dpi / METRES_PER_INCH);
  const chunk = new Uint8Array(21);
  const view = new DataView(chunk.buffer);
  view.setUint32(0, 9);
  chunk.set([0x70, 0x48, 0x59, 0x73], 4); // "pHYs"
  view.setUint32(8, pixelsPerMetre);
  view.setUint32(12, pixelsPerMetre);
  chunk[16] = 1; // unit: metre
  view.setUint32(17, crc32(chunk.subarray(4, 17)));

  const old = existingPhys(png);
  const rest = old ? [png.subarray(AFTER_IHDR, old.start), png.subarray(old.end)] : [png.subarray(AFTER_IHDR)];
  const out = new Uint8Array(AFTER_IHDR + chunk.length + rest.reduce((sum, part) => sum + part.length, 0));
  out.set(png.subarray(0, AFTER_IHDR), 0);
  out.set(chunk, AFTER_IHDR);
  let at = AFTER_IHDR + chunk.length;
  for (const part of rest) {
    out.set(part, at);
    at += part.length;
  }
  return out;
}
