import { unzlibSync } from "fflate";
import { afterAll, expect, it } from "vitest";
import { deflatePdfStream, PdfWriter } from "./pdfWriter";
import { checkCrossReference, pdfFolder, qpdfCheck, qpdfObjects } from "./pdfReaders.testing";

const folder = pdfFolder();
afterAll(() => folder.remove());

const text = (bytes: Uint8Array) => Buffer.from(bytes).toString("latin1");

function smallFile(): { bytes: Uint8Array; unwritten: number } {
  const writer = new PdfWriter();
  const catalog = writer.alloc();
  const pages = writer.alloc();
  const unwritten = writer.alloc();
  const content = writer.alloc();
  const page = writer.alloc();
  writer.writeObject(content, "<< /Filter /FlateDecode >>  ", deflatePdfStream(new TextEncoder().encode("0 0 10 10 re f\n")));
  writer.writeObject(page, `<< /Type /Page /Parent ${pages} 0 R /MediaBox [0 0 100 100] /Contents ${content} 0 R >>`);
  writer.writeObject(pages, `<< /Type /Pages /Kids [${page} 0 R] /Count 1 >>`);
  writer.writeObject(catalog, `<< /Type /Catalog /Pages ${pages} 0 R >>`);
  return { bytes: writer.finish(catalog), unwritten };
}

it("starts with the version line and a binary comment", () => {
  const { bytes } = smallFile();
  expect(Array.from(bytes.subarray(0, 15))).toEqual([...Buffer.from("%PDF-1.7\n"), 37, 226, 227, 207, 211, 10]);
});

it("points every cross-reference entry at its object and startxref at the table", () => {
  const { bytes, unwritten } = smallFile();
  expect(checkCrossReference(bytes)).toEqual({ free: [0, unwritten], used: [1, 2, 4, 5] });
  expect(text(bytes)).toContain("trailer\n<< /Size 6 /Root 1 0 R >>\nstartxref\n");
});

it("makes the stream length the last key and compresses with zlib", () => {
  const { bytes } = smallFile();
  const file = text(bytes);
  const dict = /4 0 obj\n(<<[^\n]*>>)\nstream\n/.exec(file)!;
  const length = Number(/\/Length (\d+) >>$/.exec(dict[1])![1]);
  expect(dict[1]).toBe(`<< /Filter /FlateDecode /Length ${length} >>`);
  const start = dict.index + dict[0].length;
  expect(file.slice(start + length, start + length + 11)).toBe("\nendstream\n");
  const stream = bytes.subarray(start, start + length);
  expect(stream[0]).toBe(0x78);
  expect(new TextDecoder().decode(unzlibSync(stream))).toBe("0 0 10 10 re f\n");
});

it("is read by qpdf without complaint", () => {
  const path = folder.save("small.pdf", smallFile().bytes);
  qpdfCheck(path);
  expect(qpdfObjects(path).get(4)?.stream?.data?.toString()).toBe("0 0 10 10 re f\n");
});

it("writes the information dictionary into the trailer", () => {
  const writer = new PdfWriter();
  const root = writer.alloc();
  const info = writer.alloc();
  writer.writeObject(root, "<< /Type /Catalog >>");
  writer.writeObject(info, "<< /Producer (Varnel) >>");
  expect(text(writer.finish(root, info))).toContain("<< /Size 3 /Root 1 0 R /Info 2 0 R >>");
});

it("refuses objects that were never allocated or are written twice", () => {
  const writer = new PdfWriter();
  expect(() => writer.writeObject(1, "<< >>")).toThrow("PDF object 1 was never allocated");
  const n = writer.alloc();
  writer.writeObject(n, "<< >>");
  expect(() => writer.writeObject(n, "<< >>")).toThrow("PDF object 1 is written twice");
});
