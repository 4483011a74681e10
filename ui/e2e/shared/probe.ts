// Node side: builds the platform probe into one self-contained script, and serves
// the loopback HTTP endpoint the checks call.
import http from "node:http";
import type { AddressInfo } from "node:net";
import { build } from "vite";

export async function buildPlatformProbe(): Promise<string> {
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
  const results = Array.isArray(output) ? output : [output];
  for (const result of results) {
    if ("output" in result) {
      const chunk = result.output.find((item) => item.type === "chunk");
      if (chunk && chunk.type === "chunk") return chunk.code;
    }
  }
  throw new Error("the platform probe did not build");
}

/** A loopback server for the HTTP checks: /echo answers "<method> <body>", anything else 404. */
export async function startCheckServer(): Promise<{ url: string; close(): Promise<void> }> {
  const server = http.createServer((req, res) => {
    const cors = { "access-control-allow-origin": "*", "access-control-allow-headers": "*" };
    if (req.method === "OPTIONS") {
      res.writeHead(204, { ...cors, "access-control-allow-methods": "GET, POST, PUT, PATCH, DELETE" }).end();
      return;
    }
    const chunks: Buffer[] = [];
    req.on("data", (chunk: Buffer) => chunks.push(chunk));
    req.on("end", () => {
      if (req.url === "/echo") {
        res.writeHead(200, { ...cors, "content-type": "text/plain" }).end(`${req.method} ${Buffer.concat(chunks)}`);
      } else {
        res.writeHead(404, cors).end("missing");
      }
    });
  });
  await new Promise<void>((resolve) => server.listen(0, "127.0.0.1", resolve));
  const { port } = server.address() as AddressInfo;
  return { url: `http://127.0.0.1:${port}`, close: () => new Promise((r) => server.close(() => r())) };
}
