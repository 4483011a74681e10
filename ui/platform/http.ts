// The frame of the host's HTTP command: a request description in the `x-meta`
// header, and an answer of [4-byte big-endian head length][head JSON][body].
import type { HeaderPairs, HttpCall } from "./types";

export interface HttpReplyMeta {
  status: number;
  headers: HeaderPairs;
  url: string;
}

/** The `HttpMeta` JSON text for a call; keys whose value is undefined are left out. */
export function httpMetaText(call: HttpCall): string {
  return JSON.stringify({
    method: call.method,
    url: call.url,
    headers: call.headers ?? [],
    timeoutMs: call.timeoutMs,
    maxBytes: call.maxBytes,
  });
}

export function httpBodyBytes(body: HttpCall["body"]): Uint8Array {
  if (body === undefined) return new Uint8Array(0);
  if (typeof body === "string") return new TextEncoder().encode(body);
  return body;
}

/** Splits a reply frame; the body is a view into the frame, not a copy. */
export function decodeHttpReply(frame: Uint8Array): { meta: HttpReplyMeta; body: Uint8Array } {
  if (frame.byteLength < 4) throw new Error("The HTTP reply is truncated");
  const view = new DataView(frame.buffer, frame.byteOffset, frame.byteLength);
  const headLength = view.getUint32(0, false);
  if (4 + headLength > frame.byteLength) throw new Error("The HTTP reply is truncated");
  const head = new TextDecoder().decode(frame.subarray(4, 4 + headLength));
  return { meta: JSON.parse(head) as HttpReplyMeta, body: frame.subarray(4 + headLength) };
}
