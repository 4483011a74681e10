// Node side of the platform checks: builds the probe into one self-contained
// script for a test page, and serves the loopback endpoint the HTTP checks call.
// Plain JavaScript so that both the Vitest and the node:test suites can use it.
import http from "node:http";
import { build } from "vite";

export async function buildPlatformProbe() {
  const root = new URL("../..", import.meta.url).pathname;
  const output = await build({
    root,
    configFile: false,
    logLevel: "error",
    build: {
      write: false,
      minify: false,
      lib: { entry: `${root}e2e/shared/platformProbe.ts`, formats: ["iife"], name: "VarnelProbeBundle" },
    },
  });
  for (const result of Array.isArray(output) ? output : [output]) {
    const chunk = result.output?.find((item) => item.type === "chunk");
    if (chunk) return chunk.code;
  }
  throw new Error("the platform probe did not build");
}

/** /echo answers "<method> <body>", anything else 404; CORS open for the web variant. */
export async function startCheckServer() {
  const server = http.createServer((req, res) => {
    const cors = { "access-control-allow-origin": "*", "access-control-allow-headers": "*" };
    if (req.method === "OPTIONS") {
      res.writeHead(204, { ...cors, "access-control-allow-methods": "GET, POST, PUT, PATCH, DELETE" }).end();
      return;
    }
    const chunks = [];
    req.on("data", (chunk) => chunks.push(chunk));
    req.on("end", () => {
      if (req.url === "/echo") {
        res.writeHead(200, { ...cors, "content-type": "text/plain" }).end(`${req.method} ${Buffer.concat(chunks)}`);
      } else {
        res.writeHead(404, cors).end("missing");
      }
    });
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  const { port } = server.address();
  return { url: `http://127.0.0.1:${port}`, close: () => new Promise((r) => server.close(() => r())) };
}
