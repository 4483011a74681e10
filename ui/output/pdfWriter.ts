// The object layer of a PDF file: numbered objects written one after another, their byte
// offsets recorded for the cross-reference table, then the trailer.
import { zlibSync } from "fflate";

const encoder = new TextEncoder();

// "%PDF-1.7", then a comment of four bytes above 127 that marks the file as binary.
const HEADER = new Uint8Array([...encoder.encode("%PDF-1.7\n"), 37, 226, 227, 207, 211, 10]);
const FREE_ENTRY = "0000000000 65535 f \n";

/** A zlib stream (header, deflate at level 6, Adler-32) for a /FlateDecode filter. */
export function deflatePdfStream(bytes: Uint8Array): Uint8Array {
  return zlibSync(bytes, { level: 6 });
}

export class PdfWriter {
  private readonly chunks: Uint8Array[] = [];
  private length = 0;
  private nextNumber = 1;
  private readonly offsets = new Map<number, number>();

  constructor() {
    this.writeBytes(HEADER);
  }

  /** Bytes written so far. */
  get byteLength(): number {
    return this.length;
  }

  /** The next object number, from 1. */
  alloc(): number {
    return this.nextNumber++;
  }

  writeRaw(text: string): void {
    this.writeBytes(encoder.encode(text));
  }

  writeBytes(bytes: Uint8Array): void {
    this.chunks.push(bytes);
    this.length += bytes.length;
  }

  /** Writes an object; with a stream, its /Length becomes the dictionary's last key. */
  writeObject(number: number, dictionary: string, stream?: Uint8Array): void {
    if (!Number.isInteger(number) || number < 1 || number >= this.nextNumber) {
      throw new Error(`PDF object ${number} was never allocated`);
    }
    if (this.offsets.has(number)) throw new Error(`PDF object ${number} is written twice`);
    this.offsets.set(number, this.length);
    let dict = dictionary;
    if (stream) {
      const trimmed = dictionary.trimEnd();
      if (trimmed.endsWith(">>")) dict = `${trimmed.slice(0, -2).trimEnd()} /Length ${stream.length} >>`;
    }
    this.writeRaw(`${number} 0 obj\n${dict}\n`);
    if (stream) {
      this.writeRaw("stream\n");
      this.writeBytes(stream);
      this.writeRaw("\nendstream\n");
    }
    this.writeRaw("endobj\n");
  }

  /** The cross-reference table and trailer after everything written; returns the whole file. */
  finish(root: number, info?: number): Uint8Array {
    const size = this.nextNumber;
    const xrefOffset = this.length;
    let table = `xref\n0 ${size}\n${FREE_ENTRY}`;
    for (let n = 1; n < size; n++) {
      const offset = this.offsets.get(n);
      table += offset === undefined ? FREE_ENTRY : `${String(offset).padStart(10, "0")} 00000 n \n`;
    }
    const infoRef = info === undefined ? "" : ` /Info ${info} 0 R`;
    table += `trailer\n<< /Size ${size} /Root ${root} 0 R${infoRef} >>\nstartxref\n${xrefOffset}\n%%EOF\n`;
    this.writeRaw(table);
    const file = new Uint8Array(this.length);
    let at = 0;
    for (const chunk of this.chunks) {
      file.set(chunk, at);
      at += chunk.length;
    }
    return file;
  }
}
