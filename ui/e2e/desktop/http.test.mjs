// Outbound HTTP through the bridge, against a server on 127.0.0.1 started here.
import assert from "node:assert/strict";
import http from "node:http";
import { after, before, describe, it } from "node:test";
import zlib from "node:zlib";
import { startProgram } from "./harness.mjs";

function startServer() {
  const server = http.createServer((request, response) => {
    const chunks = [];
    request.on("data", (chunk) => chunks.push(chunk));
    request.on("end", () => {
      const url = new URL(request.url, "http://127.0.0.1");
      const redirect = url.pathname.match(/^\/redirect\/(\d+)$/);
      if (redirect && Number(redirect[1]) > 0) {
        response.writeHead(302, { Location: `/redirect/${Number(redirect[1]) - 1}` });
        return response.end();
      }
      if (url.pathname === "/gzip") {
        response.writeHead(200, { "Content-Encoding": "gzip", "Set-Cookie": ["a=1", "b=2"] });
        return response.end(zlib.gzipSync("unpacked by the host ".repeat(100)));
      }
      if (url.pathname === "/fail") {
        response.writeHead(500, { "Content-Type": "text/plain" });
        return response.end("broken");
      }
      response.writeHead(200, { "Content-Type": "application/json" });
      response.end(
        JSON.stringify({
          method: request.method,
          path: url.pathname,
          userAgent: request.headers["user-agent"],
          tags: request.headersDistinct["x-tag"] ?? [],
          body: Buffer.concat(chunks).toString("utf8"),
        }),
      );
    });
  });
  return new Promise((resolve) => server.listen(0, "127.0.0.1", () => resolve(server)));
}

// Invokes http_request in the page and reads the frame back: {status, headers, url, text} or {error}.
const CALL = `
  const done = arguments[arguments.length - 1];
  const [meta, bodyText] = arguments;
  const body = new TextEncoder().encode(bodyText ?? "");
  window.__VARNEL__.invoke("http_request", body, { headers: { "x-meta": encodeURIComponent(JSON.stringify(meta)) } })
    .then((buffer) => {
      const view = new DataView(buffer);
      const n = view.getUint32(0, false);
      const head = JSON.parse(new TextDecoder().decode(new Uint8Array(buffer, 4, n)));
      done({ ...head, text: new TextDecoder().decode(new Uint8Array(buffer, 4 + n)) });
    }, (error) => done({ error }));`;

describe("http_request", () => {
  let program;
  let server;
  let base;
  before(async () => {
    server = await startServer();
    base = `http://127.0.0.1:${server.address().port}`;
    program = await startProgram();
  });
  after(async () => {
    await program?.stop();
    server?.close();
  });
  const call = (meta, body) => program.inPage(CALL, meta, body);

  it("sends the method, headers and body and answers the frame", async () => {
    const reply = await call(
      { url: `${base}/echo`, method: "post", headers: [["X-Tag", "1"], ["X-Tag", "2"]], timeoutMs: 5000 },
      "Zoë",
    );
    assert.equal(reply.status, 200);
    assert.equal(reply.url, `${base}/echo`);
    assert.deepEqual(JSON.parse(reply.text), {
      method: "POST",
      path: "/echo",
      userAgent: "Varnel/1.1.3",
      tags: ["1", "2"],
      body: "Zoë",
    });
    assert.ok(reply.headers.some(([name, value]) => name === "content-type" && value === "application/json"));
  });

  it("decodes gzip, keeps repeated headers and answers error statuses", async () => {
    const gzip = await call({ url: `${base}/gzip`, method: "GET" });
    assert.equal(gzip.text, "unpacked by the host ".repeat(100));
    assert.deepEqual(
      gzip.headers.filter(([name]) => name === "set-cookie"),
      [["set-cookie", "a=1"], ["set-cookie", "a=1"]],
    );
    const failed = await call({ url: `${base}/fail`, method: "GET" });
    assert.equal(failed.status, 500);
    assert.equal(failed.text, "broken");
  });

  it("follows seven redirects, fails on the eighth and refuses other schemes", async () => {
    const seven = await call({ url: `${base}/redirect/7`, method: "GET" });
    assert.equal(seven.status, 200);
    assert.equal(seven.url, `${base}/redirect/0`);
    assert.deepEqual(await call({ url: `${base}/redirect/8`, method: "GET" }), {
      error: "Network error: too many redirects (more than 7)",
    });
    assert.deepEqual(await call({ url: "ftp://127.0.0.1/x", method: "GET" }), {
      error: "Only http:// and https:// URLs are supported",
    });
    assert.deepEqual(await call({ url: `${base}/echo`, method: "GET", maxBytes: 10 }), {
      error: "Response is larger than 0 MB",
    });
  });
});
