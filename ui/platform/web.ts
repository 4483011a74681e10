// The Platform in an ordinary browser: IndexedDB for the store and the assets, the
// file picker and downloads for files, fetch for HTTP, a page timer for the tick.
// What needs the desktop program rejects with WebUnavailable.
import { downloadBlob, makeBlob, mimeForName, openFilePicker, toBytes } from "../app/files";
import { isOpenableUrl, REFUSED_URL_MESSAGE } from "./urls";
import type { BytesOrBlob, HttpCall, HttpCallResult, Platform, PrinterEntry, Unsubscribe } from "./types";

export class WebUnavailable extends Error {
  constructor(feature: string) {
    super(`${feature} is available in the Varnel desktop app.`);
    this.name = "WebUnavailable";
  }
}

const DB_NAME = "varnel";
const DB_VERSION = 1;
type StoreName = "json" | "assets";

let database: Promise<IDBDatabase> | null = null;

/** Opened once; the promise (or its failure) serves every later request. */
function openDatabase(): Promise<IDBDatabase> {
  database ??= new Promise((resolve, reject) => {
    const request = indexedDB.open(DB_NAME, DB_VERSION);
    request.onupgradeneeded = () => {
      for (const store of ["json", "assets"] as const) {
        if (!request.result.objectStoreNames.contains(store)) request.result.createObjectStore(store);
      }
    };
    request.onsuccess = () => resolve(request.result);
    request.onerror = () => reject(request.error);
  });
  return database;
}

async function onStore<T>(
  store: StoreName,
  mode: IDBTransactionMode,
  makeRequest: (objects: IDBObjectStore) => IDBRequest,
): Promise<T> {
  const db = await openDatabase();
  return new Promise<T>((resolve, reject) => {
    const request = makeRequest(db.transaction(store, mode).objectStore(store));
    request.onsuccess = () => resolve(request.result as T);
    request.onerror = () => reject(request.error);
  });
}

const unavailable = (feature: string) => () => Promise.reject(new WebUnavailable(feature));
const nothing = async () => {};
const noSubscription = async (): Promise<Unsubscribe> => () => {};

const BROWSER_PRINTER: PrinterEntry = {
  name: "browser",
  displayName: "Browser print dialog",
  isDefault: true,
  info: 'Choose "Actual size" / 100% scale',
};

function pdfUrl(bytes: BytesOrBlob): string {
  const blob = bytes instanceof Blob ? bytes : makeBlob(toBytes(bytes), "application/pdf");
  return URL.createObjectURL(blob.type === "application/pdf" ? blob : new Blob([blob], { type: "application/pdf" }));
}

/** Shows the PDF in a hidden frame and opens the browser's print dialog for it. */
function printPdfInFrame(bytes: BytesOrBlob): Promise<null> {
  const url = pdfUrl(bytes);
  const frame = document.createElement("iframe");
  Object.assign(frame.style, { position: "fixed", right: "0", bottom: "0", width: "1px", height: "1px", border: "0" });
  return new Promise((resolve) => {
    frame.onload = () => {
      try {
        frame.contentWindow?.focus();
        frame.contentWindow?.print();
      } catch {
        window.open(url, "_blank", "noopener");
      }
      resolve(null);
    };
    frame.src = url;
    document.body.appendChild(frame);
    setTimeout(() => {
      frame.remove();
      URL.revokeObjectURL(url);
    }, 300_000);
  });
}

async function webHttp(call: HttpCall): Promise<HttpCallResult> {
  const method = call.method;
  const sendBody = call.body !== undefined && method.toUpperCase() !== "GET";
  const response = await fetch(call.url, {
    method,
    headers: call.headers ?? [],
    body: sendBody ? (call.body as BodyInit) : undefined,
  });
  const headers: [string, string][] = [];
  response.headers.forEach((value, name) => headers.push([name, value]));
  return {
    status: response.status,
    headers,
    url: response.url,
    body: new Uint8Array(await response.arrayBuffer()),
  };
}

function heicFeature(): string {
  const text = navigator.platform || navigator.userAgent || "";
  return /mac/i.test(text) ? "HEIC conversion" : "HEIC photos";
}

export function createWebPlatform(): Platform {
  return {
    kind: "web",
    os: "web",
    printBackend: "browser",
    version: "1.1.3",
    machineName: "Web browser",
    supportsAutomation: false,

    async readJson<T>(key: string) {
      const text = await onStore<string | undefined>("json", "readonly", (s) => s.get(key));
      if (text === undefined || text === null) return null;
      try {
        return JSON.parse(text) as T;
      } catch {
        return null;
      }
    },
    async writeJson(key, value) {
      await onStore("json", "readwrite", (s) => s.put(JSON.stringify(value), key));
    },
    async deleteJson(key) {
      await onStore("json", "readwrite", (s) => s.delete(key));
    },
    async listJson(prefix) {
      const keys = await onStore<IDBValidKey[]>("json", "readonly", (s) => s.getAllKeys());
      // Plain comparison sorts by UTF-16 code units, as the desktop store does by bytes of ASCII keys.
      return keys.map(String).filter((key) => key.startsWith(prefix)).sort();
    },

    async putAsset(id, data) {
      await onStore("assets", "readwrite", (s) => s.put(data, id));
    },
    async getAsset(id) {
      const value = await onStore<BytesOrBlob | undefined>("assets", "readonly", (s) => s.get(id));
      if (value === undefined || value === null) return null;
      return value instanceof Blob ? value : new Blob([toBytes(value) as BlobPart]);
    },
    async deleteAsset(id) {
      await onStore("assets", "readwrite", (s) => s.delete(id));
    },
    async listAssets() {
      const keys = await onStore<IDBValidKey[]>("assets", "readonly", (s) => s.getAllKeys());
      return keys.map(String);
    },

    async saveFile(data, defaultName) {
      const blob = data instanceof Blob ? data : makeBlob(toBytes(data), mimeForName(defaultName));
      downloadBlob(blob, defaultName);
      return defaultName;
    },
    openFiles: (options) => openFilePicker(options),
    pickFolder: unavailable("Choosing folders"),
    readFile: unavailable("Reading files by path"),
    writeFile: unavailable("Writing files by path"),
    writeTextFile: unavailable("Writing files by path"),
    moveInto: unavailable("Moving files"),
    copyFile: unavailable("Copying files"),
    listDir: unavailable("Folder listing"),
    mkdir: unavailable("Creating folders"),
    exists: async () => false,
    removeOwnFile: nothing,
    paths: async () => ({ data: "browser", temp: "browser" }),
    revealPath: nothing,
    openPath: nothing,
    async openUrl(url) {
      // The page must not be able to run script or reach local files through a link.
      if (!isOpenableUrl(url)) throw new Error(REFUSED_URL_MESSAGE);
      window.open(url, "_blank", "noopener");
    },
    async viewPdf(bytes) {
      const url = pdfUrl(bytes);
      window.open(url, "_blank", "noopener");
      setTimeout(() => URL.revokeObjectURL(url), 600_000);
    },

    listPrinters: async () => [{ ...BROWSER_PRINTER }],
    printPdf: (bytes) => printPdfInFrame(bytes),
    printRaster: unavailable("Raster printing"),

    watchStart: unavailable("Hot folders"),
    watchStop: nothing,
    onWatch: noSubscription,
    onWatchError: noSubscription,

    apiStart: unavailable("The local API"),
    apiStop: nothing,
    apiStatus: async () => ({ running: false, port: null, bindLan: false }),
    onApiRequest: noSubscription,
    apiBody: unavailable("The local API"),
    apiRespond: unavailable("The local API"),

    http: webHttp,
    async onTick(handler) {
      let count = 0;
      const timer = setInterval(() => handler(++count), 1000);
      return () => clearInterval(timer);
    },
    setBackgroundActivity: nothing,
    async notify(title, body) {
      if (typeof Notification === "undefined") return;
      try {
        if (Notification.permission === "default") await Notification.requestPermission();
        if (Notification.permission === "granted") new Notification(title, { body });
      } catch {
        // Notices are a courtesy; a browser that refuses them changes nothing else.
      }
    },
    getAutostart: async () => false,
    setAutostart: unavailable("Launch at login"),
    setCloseToTray: nothing,
    onTray: noSubscription,
    onOpenFiles: noSubscription,
    takeLaunchFiles: async () => [],
    heicToJpeg: () => Promise.reject(new WebUnavailable(heicFeature())),
    showWindow: nothing,
    quit: nothing,
  };
}
