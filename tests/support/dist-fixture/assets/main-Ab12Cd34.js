document.title = "Quorvane";
