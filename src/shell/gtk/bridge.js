// The page's side of the command bridge, injected before any page script runs.
// Calls go to ipc://localhost/<command> as POST requests: JSON arguments or a raw
// byte body, "x-" headers, and one of three answers (JSON, raw bytes, rejection text).
(() => {
  "use strict";
  if (window.__VARNEL__) return;

  const BRIDGE_URL = "ipc://localhost/";
  const callbacks = new Map();
  const listeners = new Map(); // eventId -> callback id, for unregisterListener
  let nextCallbackId = 1;

  // Header values must be printable ASCII; anything else is percent-encoded here so
  // fetch does not throw (values the caller already encoded pass unchanged).
  function headerValue(value) {
    const text = String(value);
    return /^[\t\x20-\x7e]*$/.test(text) ? text : encodeURIComponent(text);
  }

  function isBytes(value) {
    return value instanceof ArrayBuffer || ArrayBuffer.isView(value);
  }

  async function invoke(cmd, args = {}, options = {}) {
    const headers = {};
    for (const [name, value] of Object.entries(options.headers ?? {})) headers[name] = headerValue(value);
    let body;
    if (typeof Blob !== "undefined" && args instanceof Blob) {
      // A Blob body crashes the browser view's host side: send its bytes instead.
      body = await args.arrayBuffer();
      headers["content-type"] = "application/octet-stream";
    } else if (isBytes(args)) {
      body = args;
      headers["content-type"] = "application/octet-stream";
    } else {
      body = JSON.stringify(args ?? {});
      headers["content-type"] = "application/json";
    }
    let response;
    try {
      response = await fetch(BRIDGE_URL + encodeURIComponent(cmd), { method: "POST", headers, body });
    } catch (error) {
      throw `The host did not answer ${cmd}: ${error && error.message ? error.message : error}`;
    }
    if (!response.ok) throw await response.text();
    const type = response.headers.get("content-type") ?? "";
    if (type.startsWith("application/json")) return JSON.parse(await response.text());
    return await response.arrayBuffer();
  }

  function transformCallback(callback, once = false) {
    const id = nextCallbackId++;
    callbacks.set(id, (data) => {
      if (once) callbacks.delete(id);
      return callback && callback(data);
    });
    return id;
  }

  function unregisterCallback(id) {
    callbacks.delete(id);
  }

  function unregisterListener(_event, eventId) {
    const callbackId = listeners.get(eventId);
    listeners.delete(eventId);
    if (callbackId !== undefined) unregisterCallback(callbackId);
  }

  // Called by the host: deliver one event to the listed callbacks, in order.
  function deliver(event, targets, payload) {
    for (const [eventId, callbackId] of targets) {
      const callback = callbacks.get(callbackId);
      if (!callback) continue;
      listeners.set(eventId, callbackId);
      try {
        callback({ event, id: eventId, payload });
      } catch (error) {
        console.error(`listener of ${event} failed`, error);
      }
    }
  }

  async function listen(event, handler) {
    const callbackId = transformCallback(handler);
    const eventId = await invoke("plugin:event|listen", { event, target: { kind: "Any" }, handler: callbackId });
    listeners.set(eventId, callbackId);
    return eventId;
  }

  // Work the page must finish before the program ends (pending saves). The host runs
  // them when it is asked to quit and waits for them, up to a limit.
  const quitHandlers = new Set();

  function onBeforeQuit(handler) {
    quitHandlers.add(handler);
    return () => quitHandlers.delete(handler);
  }

  async function runBeforeQuit() {
    await Promise.allSettled([...quitHandlers].map((handler) => Promise.resolve().then(handler)));
  }

  Object.defineProperty(window, "__VARNEL__", {
    value: Object.freeze({
      invoke,
      transformCallback,
      unregisterCallback,
      unregisterListener,
      listen,
      deliver,
      onBeforeQuit,
      runBeforeQuit,
    }),
    writable: false,
    configurable: false,
  });
})();
