// The page is drawn entirely in the web view; there is no server.
export const ssr = false;
export const prerender = false;
