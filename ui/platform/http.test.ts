import { describe, expect, it } from "vitest";
import { decodeHttpReply, httpBodyBytes, httpMetaText } from "./http";

function frame(head: object, body: number[]): Uint8Array {
  const headBytes = new TextEncoder().encode(JSON.stringify(head));
  const out = new Uint8Array(4 + headBytes.length + body.length);
  new DataView(out.buffer).setUint32(0, headBytes.length, false);
  out.set(headBytes, 4);
  out.set(body, 4 + headBytes.length);
  return out;
}

describe("HTTP frames", () => {
  it("splits the head from the body without copying the body", () => {
    const head = { status: 404, headers: [["set-cookie", "a"], ["set-cookie", "a"]], url: "http://x/ü" };
    const bytes = frame(head, [0, 255, 7]);
    const { meta, body } = decodeHttpReply(bytes);
    expect(meta).toEqual(head);
    expect(Array.from(body)).toEqual([0, 255, 7]);
    expect(body.buffer).toBe(bytes.buffer);
  });

  it("refuses a truncated frame", () => {
    expect(() => decodeHttpReply(new Uint8Array([0, 0]))).toThrow("truncated");
    expect(() => decodeHttpReply(new Uint8Array([0, 0, 0, 9, 1]))).toThrow("truncated");
  });

  it("leaves undefined limits out of the meta and encodes text bodies as UTF-8", () => {
    expect(JSON.parse(httpMetaText({ method: "get", url: "https://a" }))).toEqual({
      method: "get",
      url: "https://a",
      headers: [],
    });
    expect(JSON.parse(httpMetaText({ method: "POST", url: "u", timeoutMs: 5, maxBytes: 0 }))).toMatchObject({
      timeoutMs: 5,
      maxBytes: 0,
    });
    expect(Array.from(httpBodyBytes("é"))).toEqual([0xc3, 0xa9]);
    expect(httpBodyBytes(undefined).length).toBe(0);
  });
});
