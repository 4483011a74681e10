// Files and bytes in the browser view: the page's file picker, byte and blob
// conversions, downloads and MIME types by file name.
import type { FileFilter } from "../platform/types";

/** The browser's own file picker; answers the chosen files, or [] when cancelled. */
export function openFilePicker(options: { multiple?: boolean; filters?: FileFilter[] }): Promise<File[]> {
  return new Promise((resolve) => {
    const input = document.createElement("input");
    input.type = "file";
    input.multiple = Boolean(options.multiple);
    const accept = (options.filters ?? [])
      .flatMap((filter) => filter.extensions)
      .filter((extension) => extension !== "*")
      .map((extension) => `.${extension}`)
      .join(",");
    if (accept) input.accept = accept;
    Object.assign(input.style, { position: "fixed", left: "-10000px", top: "0" });
    let answered = false;
    const answer = (files: File[]) => {
      if (answered) return;
      answered = true;
      input.remove();
      resolve(files);
    };
    input.addEventListener("change", () => answer(Array.from(input.files ?? [])));
    input.addEventListener("cancel", () => answer([]));
    document.body.appendChild(input);
    input.click();
  });
}

/** A byte array for bytes or a buffer (a byte array is returned as it is). */
export function toBytes(data: Uint8Array | ArrayBuffer | ArrayBufferView): Uint8Array {
  if (data instanceof Uint8Array) return data;
  if (data instanceof ArrayBuffer) return new Uint8Array(data);
  return new Uint8Array(data.buffer, data.byteOffset, data.byteLength);
}

export async function blobToBytes(data: Uint8Array | ArrayBuffer | Blob): Promise<Uint8Array> {
  if (data instanceof Blob) return new Uint8Array(await data.arrayBuffer());
  return toBytes(data);
}

export function makeBlob(bytes: Uint8Array | ArrayBuffer, type: string): Blob {
  return new Blob([bytes as BlobPart], { type });
}

/** Saves through the browser's download; the object URL is revoked a minute later. */
export function downloadBlob(blob: Blob, fileName: string): void {
  const url = URL.createObjectURL(blob);
  const link = document.createElement("a");
  link.href = url;
  link.download = fileName;
  link.rel = "noopener";
  document.body.appendChild(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(url), 60_000);
}

const MIME_BY_EXTENSION: Record<string, string> = {
  pdf: "application/pdf",
  png: "image/png",
  jpg: "image/jpeg",
  jpeg: "image/jpeg",
  svg: "image/svg+xml",
  json: "application/json",
  vntpl: "application/json",
  varnel: "application/zip",
  csv: "text/csv",
  zip: "application/zip",
};

export function mimeForName(fileName: string): string {
  const extension = fileName.slice(fileName.lastIndexOf(".") + 1).toLowerCase();
  return MIME_BY_EXTENSION[extension] ?? "application/octet-stream";
}
